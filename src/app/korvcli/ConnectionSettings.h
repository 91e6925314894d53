#pragma once
// Where the client finds the server: the service endpoint and the service
// password. Whatever the command line leaves empty is discovered from the
// server's installation as seen from the current working directory.

#include <string>

class ConnectionSettings {
public:
    ConnectionSettings() = default;

    // Given no text, the field is emptied.
    void setUrl(const char* url) { url_ = url ? url : ""; }
    void setPassword(const char* password) { password_ = password ? password : ""; }

    // The text, or null when the field is empty.
    const char* getUrl() const { return url_.empty() ? nullptr : url_.c_str(); }
    const char* getPassword() const { return password_.empty() ? nullptr : password_.c_str(); }

    // The endpoint handed to the service calls. The runtime speaks HTTP only to
    // an address with a scheme, so "localhost:<port>" becomes
    // "http://localhost:<port>"; everything printed keeps the settings' text.
    std::string endpoint() const { return url_.find("://") == std::string::npos ? "http://" + url_ : url_; }

    // Fills the empty fields from ./korvessa.cfg (or the root that
    // ./korvessa.loc names) and the password.txt beside it. Prints why a value
    // could not be found; true when both fields are set afterwards. The
    // password itself is never printed.
    bool resolveConnectionSettings();

private:
    std::string url_;
    std::string password_;
};
