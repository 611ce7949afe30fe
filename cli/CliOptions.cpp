#include "cli/CliOptions.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace pagrin {

namespace {

bool parseInt(const std::string& text, int32_t& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

} // namespace

const char* cliUsage()
{
    return "usage: pagrin-cli [options] -o BOOK.swf PICTURE-FOLDER-OR-BOOK...\n"
           "       pagrin-cli [options] --each -o OUTDIR FOLDER-OR-BOOK...\n"
           "\n"
           "Turns pictures (BMP, GIF, JPEG, PCX, PNG, TGA, TIFF, WebP, AVIF, JPEG XL,\n"
           "HEIF) into an index movie BOOK.swf and part movies in BOOK_files/ for a\n"
           "Flash Lite player. Folders are walked as a drop onto the list walks them;\n"
           "comic archives (CBZ/ZIP, CBR/RAR, CB7/7z, CBT/TAR) are taken as the folders\n"
           "they hold, and every page of a PDF is a picture. The pictures are sorted\n"
           "by name unless --no-sort is given.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE   the index movie to write (required)\n"
           "  --max-width N       page width limit in pixels (default 355)\n"
           "  --no-split          never cut wide double pages in two\n"
           "  --right-first       show the right half of a cut page first\n"
           "  --no-resize         keep pages at their own width\n"
           "  --part-size BYTES   JPEG bytes after which a part movie is closed\n"
           "                      (default 1000000)\n"
           "  --max-clips N       most pictures taken (default 5000)\n"
           "  --no-sort           keep the pictures in the order given\n"
           "  --natural-sort      sort numbers by value (page2 before page10)\n"
           "  --each              make every input a book of its own: OUTDIR/NAME.swf\n"
           "                      and OUTDIR/NAME_files/, one after another\n"
           "  --parts-url URL     where the player finds the parts folder\n"
           "                      (default file://Clix Comics/BOOK_files/)\n"
           "  --jobs N            worker threads (default: one per core)\n"
           "  -q, --quiet         print only errors\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "  --                  end of options\n"
           "\n"
           "exit status: 0 done, 1 export failed (with --each: any book failed, the\n"
           "others are made), 2 usage error, 130 cancelled (Ctrl+C)\n";
}

bool parseCliOptions(const std::vector<std::string>& args, CliOptions& out, std::string& error)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            out.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // Options that take a value accept "--name value" and "--name=value".
        std::string name = arg;
        std::string inlineValue;
        bool hasInlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInlineValue = true;
        }
        auto takeValue = [&](std::string& value) {
            if (hasInlineValue) {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto takeInt = [&](int32_t& value, int32_t minimum) {
            std::string text;
            if (!takeValue(text))
                return false;
            if (!parseInt(text, value) || value < minimum) {
                error = "option " + name + " needs a whole number"
                        + (minimum > std::numeric_limits<int32_t>::min()
                               ? " of at least " + std::to_string(minimum)
                               : std::string())
                        + ", not '" + text + "'";
                return false;
            }
            return true;
        };
        auto noValue = [&]() {
            if (hasInlineValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            return true;
        };

        if (name == "-o" || name == "--output") {
            if (!takeValue(out.output))
                return false;
        } else if (name == "--max-width") {
            if (!takeInt(out.options.imageMaxWidth, 1))
                return false;
        } else if (name == "--part-size") {
            if (!takeInt(out.options.maxPartSize, 1))
                return false;
        } else if (name == "--max-clips") {
            if (!takeInt(out.options.maxClipCount, 0))
                return false;
        } else if (name == "--jobs") {
            int32_t jobs = 0;
            if (!takeInt(jobs, 1))
                return false;
            out.jobs = jobs;
        } else if (name == "--parts-url") {
            if (!takeValue(out.partsUrl))
                return false;
            if (out.partsUrl.empty()) {
                error = "option --parts-url needs a URL";
                return false;
            }
        } else if (name == "--no-split") {
            if (!noValue())
                return false;
            out.options.imageAutoPaging = false;
        } else if (name == "--right-first") {
            if (!noValue())
                return false;
            out.options.imageLeftPageFirst = false;
        } else if (name == "--no-resize") {
            if (!noValue())
                return false;
            out.options.imageAutoSizing = false;
        } else if (name == "--no-sort") {
            if (!noValue())
                return false;
            out.sort = false;
        } else if (name == "--natural-sort") {
            if (!noValue())
                return false;
            out.options.naturalSort = true;
        } else if (name == "--each") {
            if (!noValue())
                return false;
            out.each = true;
        } else if (name == "-q" || name == "--quiet") {
            if (!noValue())
                return false;
            out.quiet = true;
        } else if (name == "-h" || name == "--help") {
            out.showHelp = true;
        } else if (name == "--version") {
            out.showVersion = true;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }

    if (out.showHelp || out.showVersion)
        return true;
    if (out.output.empty()) {
        error = out.each ? "no output folder given (--each -o OUTDIR)" : "no output file given (-o BOOK.swf)";
        return false;
    }
    if (out.inputs.empty()) {
        error = "no pictures or folders given";
        return false;
    }
    return true;
}

} // namespace pagrin
