#pragma once
// Empty base kept with the profile classes; nothing creates it.
class QVNames {
public:
    virtual ~QVNames() = default;
};
