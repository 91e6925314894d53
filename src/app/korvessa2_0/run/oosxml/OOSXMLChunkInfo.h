#pragma once
// One chunk file of an out-of-sync XML export: its name (without directory)
// and how many records of each kind it holds. Copies share one body.
#include <cstdint>
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class OOSXMLChunkInfoImp : public RWBodyBase {
public:
    explicit OOSXMLChunkInfoImp(std::string name) : name(std::move(name)) { }

    std::string name;
    uint64_t deletes = 0;
    uint64_t inserts = 0;
    uint64_t updates = 0;
    uint64_t matches = 0;
};

class OOSXMLChunkInfo : public RWHandleBase {
public:
    explicit OOSXMLChunkInfo(const std::string& name) : RWHandleBase(new OOSXMLChunkInfoImp(name)) { }

    void addDelete() { ++imp().deletes; }
    void addInsert() { ++imp().inserts; }
    void addUpdate() { ++imp().updates; }
    void addMatch() { ++imp().matches; }

    uint64_t getDeletes() const { return imp().deletes; }
    uint64_t getInserts() const { return imp().inserts; }
    uint64_t getUpdates() const { return imp().updates; }
    uint64_t getMatches() const { return imp().matches; }
    const std::string& getName() const { return imp().name; }

private:
    OOSXMLChunkInfoImp& imp() const { return static_cast<OOSXMLChunkInfoImp&>(body()); }
};
