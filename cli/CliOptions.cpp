#include "cli/CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string_view>

namespace pagrin {

namespace {

bool parseInt(const std::string& text, int32_t& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

// A decimal number such as "1.8", with a point whatever the locale.
bool parseDecimal(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    return ec == std::errc() && end == last && first != last;
}

// What getopt_long returns for each option: the short ones their letter.
enum OptionId : int {
    optOutput = 'o',
    optQuiet = 'q',
    optHelp = 'h',
    optMaxWidth = 256,
    optPartSize,
    optMaxClips,
    optJobs,
    optPartsUrl,
    optNoSplit,
    optRightFirst,
    optNoResize,
    optNoSort,
    optNaturalSort,
    optNoNaturalSort,
    optEach,
    optWorkerMemory,
    optVersion,
    optTrim,
    optLevels,
    optGamma,
    optSharpen,
    optQuality,
};

// "-" first: every argument comes back in the order given, an input as 1,
// so that the inputs keep their places among the options whatever
// POSIXLY_CORRECT says. ":" next: a missing value comes back as ':' and is
// told in our words, not getopt's.
constexpr char shortOptions[] = "-:o:qh";
constexpr std::string_view shortLetters = "oqh";

// --help and --version have always ignored a value after "=".
constexpr option longOptions[] = {
    {"output", required_argument, nullptr, optOutput},
    {"max-width", required_argument, nullptr, optMaxWidth},
    {"part-size", required_argument, nullptr, optPartSize},
    {"max-clips", required_argument, nullptr, optMaxClips},
    {"jobs", required_argument, nullptr, optJobs},
    {"parts-url", required_argument, nullptr, optPartsUrl},
    {"no-split", no_argument, nullptr, optNoSplit},
    {"right-first", no_argument, nullptr, optRightFirst},
    {"no-resize", no_argument, nullptr, optNoResize},
    {"no-sort", no_argument, nullptr, optNoSort},
    {"natural-sort", no_argument, nullptr, optNaturalSort},
    {"no-natural-sort", no_argument, nullptr, optNoNaturalSort},
    {"each", no_argument, nullptr, optEach},
    {"worker-memory", required_argument, nullptr, optWorkerMemory},
    {"trim", no_argument, nullptr, optTrim},
    {"levels", no_argument, nullptr, optLevels},
    {"gamma", required_argument, nullptr, optGamma},
    {"sharpen", no_argument, nullptr, optSharpen},
    {"quality", required_argument, nullptr, optQuality},
    {"quiet", no_argument, nullptr, optQuiet},
    {"help", optional_argument, nullptr, optHelp},
    {"version", optional_argument, nullptr, optVersion},
    {nullptr, 0, nullptr, 0},
};

// The name an option argument is written with, as the messages give it: a
// long option's up to its "=", a short option's whole ("-o=x" is no "-o").
std::string writtenName(std::string_view arg)
{
    return std::string(arg.starts_with("--") ? arg.substr(0, arg.find('=')) : arg);
}

// getopt_long would also take an abbreviation ("--out"), short options run
// together ("-qh") and a value joined to a short option ("-ob.swf"); the
// command line refuses those as unknown options. So an option argument
// reaches getopt_long only when its name is one of the names, whole.
bool isWholeOptionName(std::string_view name)
{
    if (name.size() == 2 && name[0] == '-')
        return shortLetters.find(name[1]) != std::string_view::npos;
    if (!name.starts_with("--"))
        return false;
    name.remove_prefix(2);
    return std::any_of(std::begin(longOptions), std::end(longOptions),
                       [&](const option& o) { return o.name != nullptr && name == o.name; });
}

// An argument getopt_long reads as an option (or as the "--" that ends
// them) rather than as an input.
bool looksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-';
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
           "by name, numbers by their value (page2 before page10), unless --no-sort\n"
           "is given.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE   the index movie to write (required)\n"
           "  --max-width N       page width limit in pixels, 320 to 1024 (default 355)\n"
           "  --no-split          never cut wide double pages in two\n"
           "  --right-first       show the right half of a cut page first\n"
           "  --no-resize         keep pages at their own width\n"
           "  --trim              cut away the margins around each page's content\n"
           "  --levels            make each page's darkest ink black and its paper white\n"
           "  --gamma G           the pages' gamma, from 0.5 to 3.0 (default 1.0): above 1\n"
           "                      darkens the midtones, below 1 lightens them\n"
           "  --sharpen           sharpen the pages after scaling them down\n"
           "  --quality Q         JPEG quality of the pages, from 1 to 100 (default 75)\n"
           "  --part-size BYTES   JPEG bytes after which a part movie is closed\n"
           "                      (default 1000000)\n"
           "  --max-clips N       most pictures taken (default 5000)\n"
           "  --no-sort           keep the pictures in the order given\n"
           "  --no-natural-sort   sort digits one by one (page10 before page2)\n"
           "  --natural-sort      sort numbers by value (page2 before page10; the default)\n"
           "  --each              make every input a book of its own: OUTDIR/NAME.swf\n"
           "                      and OUTDIR/NAME_files/, one after another\n"
           "  --parts-url URL     where the player finds the parts folder\n"
           "                      (default file://Clix Comics/BOOK_files/)\n"
           "  --jobs N            pictures read at once, each by a decoding worker of\n"
           "                      its own (default: one per core)\n"
           "  --worker-memory MIB\n"
           "                      memory each decoding worker may take, at least 64\n"
           "                      (default 1024); a picture that needs more, or more\n"
           "                      than 60 seconds, is skipped\n"
           "  -q, --quiet         print only errors\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "  --                  end of options\n"
           "\n"
           "exit status: 0 done, 1 an input cannot be read or the export failed (with\n"
           "--each: any book failed, the others are made), 2 usage error, 130 cancelled\n"
           "(Ctrl+C)\n";
}

bool parseCliOptions(const std::vector<std::string>& args, CliOptions& out, std::string& error)
{
    // getopt_long keeps its place between calls in globals: one reading at
    // a time.
    static std::mutex getoptInUse;
    const std::lock_guard lock(getoptInUse);

    // getopt_long reads an argv: the program's name first, then writable
    // strings.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back("pagrin-cli");
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    opterr = 0;  // the messages are ours
    optind = 0;  // rather than 1: glibc then also forgets what an earlier reading left

    // Reads the option's value as a whole number that `allowed` takes, where
    // `allowed` has no upper bound but that of the number: the message names
    // only `least`, the least number taken.
    auto takeInt = [&](const std::string& name, int32_t& value, int32_t least, auto allowed) {
        const std::string text = optarg;
        int32_t number = 0;
        if (!parseInt(text, number) || !allowed(number)) {
            error = "option " + name + " needs a whole number of at least " + std::to_string(least) + ", not '" + text
                    + "'";
            return false;
        }
        value = number;
        return true;
    };
    const auto atLeast = [](int32_t least) { return [least](int32_t number) { return number >= least; }; };
    // Reads the option's value as a whole number from `least` to `greatest`,
    // and names both when it is not one.
    auto takeIntIn = [&](const std::string& name, int32_t& value, int32_t least, int32_t greatest) {
        const std::string text = optarg;
        int32_t number = 0;
        if (!parseInt(text, number) || number < least || number > greatest) {
            error = "option " + name + " needs a whole number from " + std::to_string(least) + " to "
                    + std::to_string(greatest) + ", not '" + text + "'";
            return false;
        }
        value = number;
        return true;
    };

    for (;;) {
        // The argument getopt_long looks at next; optind is 0 only before the
        // first call.
        const int at = std::max(optind, 1);
        const std::string_view arg = at < argc ? std::string_view(argv[size_t(at)]) : std::string_view();
        if (looksLikeOption(arg) && arg != "--" && !isWholeOptionName(writtenName(arg))) {
            error = "unknown option " + writtenName(arg);
            return false;
        }
        const int id = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
        if (id == -1)
            break;
        const std::string name = writtenName(arg);
        switch (id) {
        case 1:  // an input
            out.inputs.emplace_back(optarg);
            break;
        case ':':
            error = "option " + name + " needs a value";
            return false;
        case '?':
            // Unknown names stop above: what is left is a value given to a
            // switch.
            error = "option " + name + " takes no value";
            return false;
        case optOutput:
            out.output = optarg;
            break;
        case optMaxWidth:
            if (!takeIntIn(name, out.options.imageMaxWidth, pageWidths.minimum, pageWidths.maximum))
                return false;
            break;
        case optPartSize:
            if (!takeInt(name, out.options.maxPartSize, 1, atLeast(1)))
                return false;
            break;
        case optMaxClips:
            if (!takeInt(name, out.options.maxClipCount, 0, atLeast(0)))
                return false;
            break;
        case optJobs: {
            int32_t jobs = 0;
            if (!takeInt(name, jobs, 1, atLeast(1)))
                return false;
            out.jobs = jobs;
            break;
        }
        case optWorkerMemory:
            static_assert(!isAllowedWorkerMemory(int64_t(std::numeric_limits<int32_t>::max()) + 1),
                          "the message tells only the least cap");
            if (!takeInt(name, out.options.workerMemoryMiB, leastWorkerMemoryMiB,
                         [](int32_t mib) { return isAllowedWorkerMemory(mib); }))
                return false;
            break;
        case optTrim:
            out.options.trimMargins = true;
            break;
        case optLevels:
            out.options.autoLevels = true;
            break;
        case optSharpen:
            out.options.sharpen = true;
            break;
        case optGamma: {
            static_assert(leastGamma == 0.5 && greatestGamma == 3.0, "the message tells the range");
            const std::string text = optarg;
            double gamma = 0;
            if (!parseDecimal(text, gamma) || !isAllowedGamma(gamma)) {
                error = "option " + name + " needs a number from 0.5 to 3.0, not '" + text + "'";
                return false;
            }
            out.options.gamma = gamma;
            break;
        }
        case optQuality: {
            const std::string text = optarg;
            int32_t quality = 0;
            if (!parseInt(text, quality) || !isAllowedJpegQuality(quality)) {
                error = "option " + name + " needs a whole number from 1 to 100, not '" + text + "'";
                return false;
            }
            out.options.jpegQuality = quality;
            break;
        }
        case optPartsUrl:
            out.partsUrl = optarg;
            if (out.partsUrl.empty()) {
                error = "option --parts-url needs a URL";
                return false;
            }
            break;
        case optNoSplit:
            out.options.imageAutoPaging = false;
            break;
        case optRightFirst:
            out.options.imageLeftPageFirst = false;
            break;
        case optNoResize:
            out.options.imageAutoSizing = false;
            break;
        case optNoSort:
            out.sort = false;
            break;
        case optNaturalSort:
            out.options.naturalSort = true;
            break;
        case optNoNaturalSort:
            out.options.naturalSort = false;
            break;
        case optEach:
            out.each = true;
            break;
        case optQuiet:
            out.quiet = true;
            break;
        case optHelp:
            out.showHelp = true;
            break;
        case optVersion:
            out.showVersion = true;
            break;
        default:
            error = "unknown option " + name;
            return false;
        }
    }
    // After "--" every argument is an input.
    for (int i = optind; i < argc; ++i)
        out.inputs.emplace_back(argv[size_t(i)]);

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
