#pragma once
// A repository failure that ends work which reports by exception (a run's
// preparation): the connection's last status kept past the connection, as a
// web-service operation answers it (code 30 with the layer's code and text,
// then each back-end code and text that is set; the back end's text names
// the file or device where it knows it). The message is that failure in one
// line followed by what it left undone.
//
//     if (!transaction.commit().isValid())
//         throw RepositoryFailure(repository, "the run id was not stored");
//
// The operation frame answers it with code 30 rather than as an unhandled
// exception.
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/core/exception/KorvessaException.h"

class DBConnection;

class RepositoryFailure : public KorvessaException {
public:
    // (code, text) pairs in the order code 30 reports them.
    using Codes = std::vector<std::pair<int, std::string>>;

    RepositoryFailure(const DBConnection& connection, const std::string& undone);

    // The connection's status as code 30's parameters: the layer's code and
    // text, then the first back-end code and text, then the second (each only
    // when set, the second only with the first).
    static Codes codesOf(const DBConnection& connection);
    const Codes& codes() const { return codes_; }

private:
    Codes codes_;
};
