/*
 * Holds the fixtures shared by the definition-table tests: the parameterised suite class, the list
 * of definition tables, and the key tables. The suite class runs once per database through the
 * Local and MariaDb instantiation files. DefinitionTablesCases.cpp checks both lists against a
 * live repository, and DefinitionTablesScript.cpp checks them against the T-SQL script text. A
 * table left out of these lists is covered by neither test.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

// Parameter: "sqlite" or "mariadb".
class DefinitionTablesCases : public ::testing::TestWithParam<std::string> { };

// Every table of the definition classes, and their key tables with the id
// column each holds.
inline const char* const kDefinitionTables[] = {"CONNECTIONS",
                                                "CONNECTION_PARAMS",
                                                "CONNECTION_TYPE_MAPPINGS",
                                                "CONNECTION_KEY",
                                                "COMPARE_PAIRS",
                                                "TABLE_INFO",
                                                "COMPARE_COLUMNS",
                                                "FORMATS",
                                                "PARTITION_INFO",
                                                "ENSCRIBE_INFO",
                                                "COMPARE_PAIR_KEY",
                                                "GROUPS",
                                                "GROUP_KEY",
                                                "JOBS",
                                                "JOB_GROUPS",
                                                "JOB_KEY",
                                                "FAVORITES",
                                                "FAVORITES_KEY",
                                                "FAVORITES_SHORTCUTS",
                                                "FAVORITES_PARAMS",
                                                "PROFILES",
                                                "PROFILE_DETAILS",
                                                "PROFILE_KEY",
                                                "USER_PREFERENCES",
                                                "USER_PREFERENCE_DETAILS",
                                                "USER_PREFERENCE_KEY"};

// Names one key table, the single column read from it, and the one value a fresh repository must
// hold there. The script test also expects that same value in the seed insert.
struct KeyTable {
    const char* table;
    const char* column;
    int seed;
};
// Only PROFILE_KEY seeds 3; the rest seed 0. For example, the script test looks for the text
// "INSERT INTO PROFILE_KEY (PROFILE_ID) VALUES (3)".
inline const KeyTable kKeyTables[] = {{"CONNECTION_KEY", "CONNECTION_ID", 0},
                                      {"COMPARE_PAIR_KEY", "COMPARE_PAIR_ID", 0},
                                      {"GROUP_KEY", "GROUP_ID", 0},
                                      {"JOB_KEY", "JOB_ID", 0},
                                      {"FAVORITES_KEY", "FAVORITE_ID", 0},
                                      {"PROFILE_KEY", "PROFILE_ID", 3},
                                      {"USER_PREFERENCE_KEY", "USER_PREFERENCE_ID", 0}};
