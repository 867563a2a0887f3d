/*
 * Registers the add-transaction page's commands. Each handler takes its arguments as a JSON-mapped
 * struct and returns a JSON-mapped result. Only the new-form and save handlers reach the store
 * views and the shared dependencies; the rest call the form functions on what the page sends.
 * Every save call goes through the same EntrySaver.
 */
#include "screens/entry/entry_commands.hpp"

#include "ledger/store/store_commands.hpp"
#include "platform/clock.hpp"
#include "screens/common/confirmation.hpp"
#include "screens/entry/entry_form.hpp"
#include "screens/entry/entry_save.hpp"

#include <memory>

namespace quavel::screens::entry {

namespace {

using bridge::NoArgs;
using ledger::ViewArgs;

struct WalletChoice {
    std::string id;
    std::string name;
};
// The plain NON_INTRUSIVE form requires every member in the incoming JSON. The item arguments use
// the WITH_DEFAULT form, where a missing member keeps its default.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(WalletChoice, id, name)

struct NewEntry {
    EntryForm form;
    std::string saveToken;
    std::vector<WalletChoice> wallets;
    bool showWallet = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(NewEntry, form, saveToken, wallets, showWallet)

struct FormArgs {
    EntryForm form;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FormArgs, form)

struct AddItemArgs {
    std::string name;
    std::string quantity;
    std::string unitPrice;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddItemArgs, name, quantity, unitPrice)

struct EditItemArgs {
    ItemLine item;
    std::string name;
    std::string quantity;
    std::string unitPrice;
    std::string total;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EditItemArgs, item, name, quantity, unitPrice, total)

struct SaveArgs {
    std::string viewId;
    std::string saveToken;
    EntryForm form;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SaveArgs, viewId, saveToken, form)

Confirmation discardConfirmation() {
    return {.title = "Discard changes?",
            .message = "You have unsaved data. If you leave now it will be lost.",
            .confirmLabel = "Discard",
            .destructive = true};
}

} // namespace

void registerEntryCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("entry.newForm", [&views](const ViewArgs& a) {
        const auto& view = views.get(a.viewId);
        // The save token is drawn from the shared random source when the form opens, and the page
        // sends it back with the save.
        NewEntry fresh{.form = newEntryForm(view.wallets(), views.deps().clock.nowMs()),
                       .saveToken = EntrySaver::newSaveToken(views.deps().random)};
        for (const auto& w : view.wallets()) fresh.wallets.push_back({w.id, w.name});
        // The wallet picker shows only when there are two or more wallets.
        fresh.showWallet = fresh.wallets.size() > 1;
        return fresh;
    });
    r.sync("entry.figures", [](const FormArgs& a) { return entryFigures(a.form); });
    r.sync("entry.addItem", [](const AddItemArgs& a) { return newItemLine(a.name, a.quantity, a.unitPrice); });
    r.sync("entry.editItem", [](const EditItemArgs& a) {
        return editedItemLine(a.item, a.name, a.quantity, a.unitPrice, a.total);
    });
    // The saver remembers recent saves by key for as long as the program runs.
    r.sync("entry.save", [&views, saver = std::make_shared<EntrySaver>()](const SaveArgs& a) {
        const auto& deps = views.deps();
        // The save's today is the local date of the clock when the save runs, not when the form
        // opened.
        return saver->save(views.get(a.viewId), deps.db, deps.logger, a.saveToken, a.form,
                           ledger::localDateOf(deps.clock.nowMs()));
    });
    r.sync("entry.discardConfirmation", [](const NoArgs&) { return discardConfirmation(); });
}

} // namespace quavel::screens::entry
