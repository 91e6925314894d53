#pragma once
// The column names of a result, in order; finds a column's position by name
// (the first column of that name, as a result may repeat one).
#include <string>
#include <vector>

class RWDBSchema {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    RWDBSchema() = default;
    explicit RWDBSchema(std::vector<std::string> names) : names_(std::move(names)) { }

    bool isEmpty() const { return names_.empty(); }
    size_t entries() const { return names_.size(); }
    const std::string& name(size_t index) const { return names_.at(index); }
    size_t index(const std::string& name) const
    {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return i;
        return npos;
    }

private:
    std::vector<std::string> names_;
};
