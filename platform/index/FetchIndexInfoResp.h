#pragma once

#include <cstdint>
#include <list>
#include <string>

// One metadata entry the index keeps beside a path.
struct MetaData {
    int32_t id = 0;
    std::string value;
};

// One answer of an index lookup.
struct FInfoRespItem {
    std::string path;
    bool valid = true;
    std::list<MetaData> metaData;
};

// One batch of answers of an index lookup.
struct FetchIndexInfoResp {
    std::list<FInfoRespItem> items;
};
