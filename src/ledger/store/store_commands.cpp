#include "ledger/store/store_commands.hpp"

#include "bridge/bridge.hpp"
#include "ledger/store/dates.hpp"
#include "ledger/store/schedule.hpp"
#include "platform/clock.hpp"

#include <algorithm>
#include <map>
#include <memory>

namespace quavel::ledger {

namespace {

using bridge::BridgeError;
using bridge::CallContext;
using bridge::CommandRegistry;

// The live views of the page, by id.
class StoreViews {
public:
    StoreViews(const StoreDeps& deps, bridge::EventSink* events) : deps_(deps), events_(events) {}

    std::string open(std::uint64_t generation) {
        const std::string id = "view-" + std::to_string(++counter_);
        auto view = std::make_unique<StoreView>(deps_);
        if (events_) view->setLoadListener([this, id] { events_->emit("store.reloaded", Json{{"viewId", id}}); });
        views_.emplace(id, Entry{generation, std::move(view)});
        return id;
    }

    void close(const std::string& id) { views_.erase(id); }

    StoreView& get(const Json& args) {
        const auto id = bridge::arg<std::string>(args, "viewId");
        auto it = views_.find(id);
        if (it == views_.end()) throw BridgeError("StoreViewNotFoundError", "This view is no longer open");
        return *it->second.view;
    }

    void dropGeneration(std::uint64_t generation) {
        std::erase_if(views_, [&](const auto& kv) { return kv.second.generation == generation; });
    }

    std::size_t size() const { return views_.size(); }
    const StoreDeps& deps() const { return deps_; }

private:
    struct Entry {
        std::uint64_t generation;
        std::unique_ptr<StoreView> view;
    };
    StoreDeps deps_;
    bridge::EventSink* events_;
    std::map<std::string, Entry, std::less<>> views_;
    std::uint64_t counter_ = 0;
};

// Lays `args[key]` (an object) over `record`, turning bad fields into an
// ArgumentError for the page.
template <typename Record>
Record recordArg(const Json& args, const char* key, Record record = {}) {
    const Json value = args.is_object() && args.contains(key) ? args.at(key) : Json::object();
    if (!value.is_object()) throw BridgeError("ArgumentError", std::string("Invalid argument: ") + key);
    try {
        applyJson(record, value);
    } catch (const std::invalid_argument& e) {
        throw BridgeError("ArgumentError", e.what());
    }
    return record;
}

template <typename Record>
std::function<void(Record&)> changesArg(const Json& args) {
    const Json changes = args.is_object() && args.contains("changes") ? args.at("changes") : Json::object();
    if (!changes.is_object()) throw BridgeError("ArgumentError", "Invalid argument: changes");
    // Check the types up front so that a bad field rejects the call instead of
    // half-applying.
    Record probe;
    try {
        applyJson(probe, changes);
    } catch (const std::invalid_argument& e) {
        throw BridgeError("ArgumentError", e.what());
    }
    return [changes](Record& r) { applyJson(r, changes); };
}

Json idResult(const std::string& id) { return Json{{"id", id}}; }

Json editorJson(const ScheduleEditor& e) {
    Json preview = Json::array();
    for (const auto& row : schedulePreview(e))
        preview.push_back({{"label", row.label}, {"date", row.date}, {"displayDate", row.displayDate}, {"tag", row.tag}});
    const auto day = effectiveDay(e);
    const auto problem = scheduleEditorProblem(e);
    return {{"startDate", e.startDate},
            {"startDay", e.startDay},
            {"frequency", e.frequency},
            {"interval", e.interval},
            {"dayMode", e.dayMode},
            {"chosenDay", e.chosenDay},
            {"endType", e.endType},
            {"endCount", e.endCount},
            {"endDate", e.endDate},
            {"effectiveDay", day ? Json(*day) : Json(nullptr)},
            {"nextDate", editorNextDate(e)},
            {"showInterval", intervalApplies(e.frequency)},
            {"showRepeatOn", repeatOnApplies(e.frequency)},
            {"intervalLabel", intervalLabel(e.frequency)},
            {"intervalUnit", intervalUnit(e.frequency, e.interval)},
            {"maxInterval", maxInterval(e.frequency)},
            {"sameDayLabel", "Day " + std::to_string(e.startDay) + " (Same as today)"},
            {"preview", preview},
            {"problem", problem ? Json(*problem) : Json(nullptr)}};
}

ScheduleEditor editorArg(const Json& args) {
    const auto j = bridge::arg<Json>(args, "editor");
    if (!j.is_object()) throw BridgeError("ArgumentError", "Invalid argument: editor");
    ScheduleEditor e;
    try {
        e.startDate = j.value("startDate", e.startDate);
        e.startDay = j.value("startDay", e.startDay);
        e.frequency = j.value("frequency", e.frequency);
        e.interval = j.value("interval", e.interval);
        e.dayMode = j.value("dayMode", e.dayMode);
        e.chosenDay = j.value("chosenDay", e.chosenDay);
        e.endType = j.value("endType", e.endType);
        e.endCount = j.value("endCount", e.endCount);
        e.endDate = j.value("endDate", e.endDate);
    } catch (const Json::exception&) {
        throw BridgeError("ArgumentError", "Invalid argument: editor");
    }
    return e;
}

// Typed field values arrive as text or numbers.
std::string typedText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return std::to_string(static_cast<long long>(v.get<double>()));
    return {};
}

void registerViewCommands(CommandRegistry& r, const std::shared_ptr<StoreViews>& views) {
    r.add("store.open", [views](const Json&, const CallContext& ctx) { return Json{{"viewId", views->open(ctx.pageGeneration)}}; });
    r.add("store.close", [views](const Json& a, const CallContext&) {
        views->close(bridge::arg<std::string>(a, "viewId"));
        return Json(nullptr);
    });
    r.add("store.refresh", [views](const Json& a, const CallContext&) {
        views->get(a).refresh();
        return Json(nullptr);
    });
    r.add("store.load", [views](const Json& a, const CallContext&) {
        views->get(a).load();
        return Json(nullptr);
    });
    // Every list but transactions, which come in pages.
    r.add("store.lists", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        return Json{{"wallets", toJson(v.wallets())},
                    {"categories", toJson(v.categories())},
                    {"budgets", toJson(v.budgets())},
                    {"goals", toJson(v.goals())},
                    {"assocTitles", toJson(v.assocTitles())},
                    {"recurringRules", toJson(std::vector<RecurringRule>(v.recurringRules().begin(), v.recurringRules().end()))},
                    {"transactionCount", v.transactions().size()}};
    });
    r.add("store.transactions", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        const auto offset = std::min<std::size_t>(bridge::argOr<std::size_t>(a, "offset", 0), v.transactions().size());
        const auto limit = std::min<std::size_t>(bridge::argOr<std::size_t>(a, "limit", 200), 1000);
        Json items = Json::array();
        for (std::size_t i = offset; i < v.transactions().size() && i < offset + limit; ++i)
            items.push_back(toJson(v.transactions()[i]));
        return Json{{"items", items}, {"total", v.transactions().size()}};
    });
    r.add("store.transaction", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        const auto id = bridge::arg<std::string>(a, "id");
        for (const auto& t : v.transactions())
            if (t.id == id) return toJson(t);
        return Json(nullptr);
    });
    r.add("store.getCategoryForTitle", [views](const Json& a, const CallContext&) {
        const auto id = views->get(a).getCategoryForTitle(bridge::arg<std::string>(a, "title"));
        return id ? Json(*id) : Json(nullptr);
    });
    r.add("store.getWalletBalance", [views](const Json& a, const CallContext&) {
        return Json(views->get(a).getWalletBalance(bridge::arg<std::string>(a, "walletId")));
    });
    r.add("store.getWalletBalances", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        const auto balances = v.getWalletBalances();
        Json out = Json::array();
        for (std::size_t i = 0; i < balances.size(); ++i)
            out.push_back({{"walletId", v.wallets()[i].id}, {"balance", balances[i]}});
        return out;
    });
    r.add("store.getBudgetSpent", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        if (a.contains("budgetId")) {
            const auto id = bridge::arg<std::string>(a, "budgetId");
            for (const auto& b : v.budgets())
                if (b.id == id) return Json(v.getBudgetSpent(b));
            return Json(nullptr);
        }
        return Json(v.getBudgetSpent(recordArg<Budget>(a, "budget")));
    });
}

void registerChangeCommands(CommandRegistry& r, const std::shared_ptr<StoreViews>& views) {
    const auto id = [](const Json& a) { return bridge::arg<std::string>(a, "id"); };
    r.add("store.addWallet", [views](const Json& a, const CallContext&) {
        return idResult(views->get(a).addWallet(recordArg<Wallet>(a, "wallet")));
    });
    r.add("store.updateWallet", [views, id](const Json& a, const CallContext&) {
        views->get(a).updateWallet(id(a), changesArg<Wallet>(a));
        return Json(nullptr);
    });
    r.add("store.deleteWallet", [views, id](const Json& a, const CallContext&) {
        views->get(a).deleteWallet(id(a));
        return Json(nullptr);
    });
    r.add("store.addTransaction", [views](const Json& a, const CallContext&) {
        return idResult(views->get(a).addTransaction(recordArg<Transaction>(a, "transaction")));
    });
    r.add("store.updateTransaction", [views, id](const Json& a, const CallContext&) {
        views->get(a).updateTransaction(id(a), changesArg<Transaction>(a));
        return Json(nullptr);
    });
    r.add("store.deleteTransaction", [views, id](const Json& a, const CallContext&) {
        views->get(a).deleteTransaction(id(a));
        return Json(nullptr);
    });
    r.add("store.addCategory", [views](const Json& a, const CallContext&) {
        return idResult(views->get(a).addCategory(recordArg<Category>(a, "category")));
    });
    r.add("store.updateCategory", [views, id](const Json& a, const CallContext&) {
        views->get(a).updateCategory(id(a), changesArg<Category>(a));
        return Json(nullptr);
    });
    r.add("store.deleteCategory", [views, id](const Json& a, const CallContext&) {
        views->get(a).deleteCategory(id(a));
        return Json(nullptr);
    });
    r.add("store.addBudget", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        const auto at = views->deps().clock.nowMs();
        Budget draft;
        draft.startDate = at;
        draft.endDate = at + 720LL * 60 * 60 * 1000;
        return idResult(v.addBudget(recordArg<Budget>(a, "budget", draft)));
    });
    r.add("store.updateBudget", [views, id](const Json& a, const CallContext&) {
        views->get(a).updateBudget(id(a), changesArg<Budget>(a));
        return Json(nullptr);
    });
    r.add("store.deleteBudget", [views, id](const Json& a, const CallContext&) {
        views->get(a).deleteBudget(id(a));
        return Json(nullptr);
    });
    r.add("store.addGoal", [views](const Json& a, const CallContext&) {
        return idResult(views->get(a).addGoal(recordArg<Goal>(a, "goal")));
    });
    r.add("store.addGoalProgress", [views](const Json& a, const CallContext&) {
        views->get(a).addGoalProgress(bridge::arg<std::string>(a, "goalId"), bridge::arg<double>(a, "amount"));
        return Json(nullptr);
    });
    r.add("store.deleteGoal", [views, id](const Json& a, const CallContext&) {
        views->get(a).deleteGoal(id(a));
        return Json(nullptr);
    });
}

void registerRecurringCommands(CommandRegistry& r, const std::shared_ptr<StoreViews>& views) {
    r.add("recurring.add", [views](const Json& a, const CallContext&) {
        return idResult(views->get(a).addRecurringRule(recordArg<RecurringRule>(a, "rule")));
    });
    r.add("recurring.cancel", [views](const Json& a, const CallContext&) {
        views->get(a).cancelRecurringRule(bridge::arg<std::string>(a, "ruleId"), bridge::argOr<bool>(a, "removePending", true));
        return Json(nullptr);
    });
    r.add("recurring.markPaid", [views](const Json& a, const CallContext&) {
        views->get(a).markPendingAsPaid(bridge::arg<std::string>(a, "transactionId"));
        return Json(nullptr);
    });
    r.add("recurring.skip", [views](const Json& a, const CallContext&) {
        views->get(a).skipPendingOccurrence(bridge::arg<std::string>(a, "transactionId"));
        return Json(nullptr);
    });
    r.add("recurring.manage", [views](const Json& a, const CallContext&) {
        auto& v = views->get(a);
        return manageDialogModel(std::vector<RecurringRule>(v.recurringRules().begin(), v.recurringRules().end()),
                                 v.categories());
    });
    r.add("recurring.nextOccurrence", [](const Json& a, const CallContext&) {
        const auto day = bridge::argOr<int>(a, "dayOfMonth", 0);
        return Json(nextOccurrenceDate(bridge::arg<std::string>(a, "frequency"), bridge::argOr<int>(a, "interval", 1),
                                       bridge::arg<std::string>(a, "from"), day ? std::optional<int>(day) : std::nullopt));
    });
    r.add("recurring.scheduleText", [](const Json& a, const CallContext&) {
        Schedule s;
        try {
            applyJson(s, bridge::arg<Json>(a, "schedule"));
        } catch (const std::invalid_argument& e) {
            throw BridgeError("ArgumentError", e.what());
        }
        return Json(entryScheduleText(s, bridge::argOr<int>(a, "formDay", 1)));
    });
    r.add("recurring.editor.open", [views](const Json& a, const CallContext&) {
        std::optional<Schedule> initial;
        if (a.contains("initial") && !a.at("initial").is_null()) {
            Schedule s;
            try {
                applyJson(s, a.at("initial"));
            } catch (const std::invalid_argument& e) {
                throw BridgeError("ArgumentError", e.what());
            }
            initial = s;
        }
        const int today = localDateOf(views->deps().clock.nowMs()).day;
        return editorJson(openScheduleEditor(bridge::arg<std::string>(a, "startDate"), initial, today));
    });
    // One change of the dialog; answers the new state with every derived value.
    r.add("recurring.editor.update", [](const Json& a, const CallContext&) {
        ScheduleEditor e = editorArg(a);
        const Json change = bridge::arg<Json>(a, "change");
        if (!change.is_object()) throw BridgeError("ArgumentError", "Invalid argument: change");
        try {
            if (change.contains("frequency")) chooseFrequency(e, change.at("frequency").get<std::string>());
            if (change.contains("interval")) e.interval = coerceTypedInterval(typedText(change.at("interval")));
            if (change.contains("dayMode")) e.dayMode = change.at("dayMode").get<std::string>();
            if (change.contains("chosenDay")) e.chosenDay = change.at("chosenDay").get<int>();
            if (change.contains("endType")) e.endType = change.at("endType").get<std::string>();
            if (change.contains("endCount")) e.endCount = coerceTypedEndCount(typedText(change.at("endCount")));
            if (change.contains("endDate")) e.endDate = change.at("endDate").get<std::string>();
        } catch (const Json::exception&) {
            throw BridgeError("ArgumentError", "Invalid argument: change");
        }
        return editorJson(e);
    });
    r.add("recurring.editor.apply", [](const Json& a, const CallContext&) {
        const ScheduleEditor e = editorArg(a);
        const auto schedule = applyScheduleEditor(e);
        const auto problem = scheduleEditorProblem(e);
        return Json{{"schedule", schedule ? toJson(*schedule) : Json(nullptr)},
                    {"problem", problem ? Json(*problem) : Json(nullptr)}};
    });
}

} // namespace

void registerStoreCommands(bridge::CommandRegistry& registry, LedgerDatabase& db, const platform::Clock& clock,
                           platform::SecureRandom& random, platform::Logger& logger, SaveRequester& saver,
                           bridge::EventSink* events) {
    auto views = std::make_shared<StoreViews>(StoreDeps{db, clock, random, logger, saver}, events);
    registerViewCommands(registry, views);
    registerChangeCommands(registry, views);
    registerRecurringCommands(registry, views);
    registry.onPageReloaded([views](std::uint64_t oldGeneration) { views->dropGeneration(oldGeneration); });
}

} // namespace quavel::ledger
