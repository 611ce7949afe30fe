#pragma once
// Putting a book (an index movie NAME.swf and its parts folder NAME_files/)
// in a folder so that the book found there afterwards is either the earlier
// one, untouched, or the new one, whole: never a mix of the two.
//
// The new book is written into a hidden staging folder beside the target
// (".NAME.pagrin-tmp-XXXXXX", on the same file system so that it can be
// renamed into place), synced, and only then put in place by two renames:
// the parts folder first, the index movie last. A staging folder that is
// dropped (cancel, failure) is removed with all in it; one that a killed
// process left behind is removed by the next replacement of that book (one
// still in use, locked by its process, is left alone).
//
//   BookReplacement book(folder, "vol1");
//   if (ExportResult opened = book.open(); !opened.ok()) return opened;
//   ... write book.stagedIndexPath() and the parts in book.stagedPartsFolder() ...
//   return book.commit();   // or let `book` go: the earlier book stays

#include "export/ExportResult.h"

#include <string>
#include <vector>

namespace pagrin {

class BookReplacement {
public:
    // The book `baseName` in `folder` (which ends with '/'). Touches nothing yet.
    BookReplacement(std::string folder, std::string baseName);
    // Removes the staging folder unless the book was put in place.
    ~BookReplacement();
    BookReplacement(const BookReplacement&) = delete;
    BookReplacement& operator=(const BookReplacement&) = delete;

    // Removes what killed replacements of this book left, then makes the
    // staging folder. Fails (PartsFolder) when the parts folder's name is
    // taken by something that is no folder, or the staging folder cannot be
    // made; (IndexMovie) when the index movie's name is taken by a folder.
    // Nothing of the earlier book is touched either way.
    ExportResult open();

    // Where the new book is written until it is put in place.
    std::string stagedIndexPath() const;
    std::string stagedPartsFolder() const;  // ends with '/'; made by the writer

    // The final paths the staged ones stand for: a path in the staging folder
    // becomes the same path in the target folder; others are given back.
    std::string finalPathOf(const std::string& path) const;

    // Syncs the staged book and puts it in place, then removes the earlier
    // parts. Files in the earlier parts folder that are not part movies
    // (not "N.swf") are moved into the new one and named in keptFiles(). On
    // a failure the earlier book stays, and so does the staging folder
    // until this object goes.
    ExportResult commit();

    // The names of the files of other kinds carried into the new parts
    // folder by commit().
    const std::vector<std::string>& keptFiles() const { return keptFiles_; }

    // True for the names an export gives its part movies: "1.swf", "2.swf", ...
    static bool isPartMovieName(const std::string& name);

private:
    std::string targetIndexPath() const;
    std::string targetPartsFolder() const;  // without the ending '/'
    void removeLeftovers() const;
    void removeStaging(const std::string& staging) const;
    void movePartsBack();

    std::string folder_;
    std::string baseName_;
    std::string staging_;       // ends with '/'; empty until open()
    std::string earlierParts_;  // where the earlier parts folder went; empty: none
    bool exchanged_ = false;    // the earlier parts folder was swapped, not moved
    bool committed_ = false;
    int stagingLock_ = -1;        // held while this replacement's staging folder is in use
    std::vector<std::string> keptFiles_;
};

} // namespace pagrin
