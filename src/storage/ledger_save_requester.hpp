#pragma once
// Store views ask for an immediate save through this; it appends one save to
// the storage layer's chain without waiting for it.
#include "ledger/store/store_view.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage {

class StorageSaveRequester : public ledger::SaveRequester {
public:
    explicit StorageSaveRequester(StorageLayer& layer) : layer_(layer) {}
    void flushSave() override { layer_.flushSave(); }

private:
    StorageLayer& layer_;
};

} // namespace quavel::storage
