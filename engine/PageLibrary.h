// The page-script library (our jqlite): a file installed beside the program,
// read afresh each time it is injected, its lines joined with nothing between
// them. The library is written to survive that joining.
#pragma once

#include <QString>
#include <stdexcept>

namespace vantorel {

// Thrown when neither library file can be read.
class PageLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads "libs/jqlite" in the current directory, or "jqlite" there when the
// first does not exist, as UTF-8 text, and returns its lines joined with no
// separator. Nothing is cached. Throws PageLibraryError when the file cannot
// be opened; the caller abandons what it was doing (nothing is injected).
QString loadPageLibrary();

} // namespace vantorel
