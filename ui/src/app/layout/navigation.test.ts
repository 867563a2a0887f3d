import { describe, expect, it } from "vitest";
import { isCurrentRoute, NAV_ENTRIES, showsBottomBar } from "./navigation";

describe("navigation", () => {
  it("lists the nine entries in order", () => {
    expect(NAV_ENTRIES.map((e) => `${e.label} ${e.to}`)).toEqual([
      "Dashboard /",
      "Transactions /transactions",
      "Wallets /wallets",
      "Budgets /budgets",
      "Goals /goals",
      "Categories /categories",
      "Price Tracker /prices",
      "Money Coach /advisor",
      "Settings /settings",
    ]);
  });

  it.each([
    ["/", "/", true],
    ["/transactions", "/", false],
    ["/transactions", "/transactions", true],
    ["/budgets", "/transactions", false],
    ["/transactions/42", "/transactions", true],
    ["/transactionsX", "/transactions", false],
    ["/add", "/", false],
  ])("on %s the entry %s is current: %s", (path, to, current) => {
    expect(isCurrentRoute(path, to)).toBe(current);
  });

  it("marks exactly one entry on a money route", () => {
    expect(NAV_ENTRIES.filter((e) => isCurrentRoute("/transactions", e.to)).map((e) => e.label)).toEqual(["Transactions"]);
    expect(NAV_ENTRIES.filter((e) => isCurrentRoute("/", e.to)).map((e) => e.label)).toEqual(["Dashboard"]);
  });

  it("hides the bottom bar only on the entry screen", () => {
    expect(showsBottomBar("/add")).toBe(false);
    for (const path of ["/", "/transactions", "/settings", "/budgets"]) expect(showsBottomBar(path)).toBe(true);
  });
});
