// The wallets screen: its cards and the rules of its dialogs, all decided in
// the core.
import { call, type NoArgs } from "./transport";

export interface WalletTotals {
  balance: number;
  income: number;
  expenses: number;
}

export interface WalletCard {
  id: string;
  name: string;
  color: string;
  icon: string;
  iconIsEmoji: boolean;
  currency: string;
  totals: WalletTotals;
  balanceText: string;
  balanceBelowZero: boolean;
  incomeText: string;
  expensesText: string;
  transactionsRoute: string;
}

export interface WalletsScreen {
  wallets: WalletCard[];
  canDelete: boolean;
}

export interface WalletFields {
  icon: string;
  name: string;
  currency: string;
  color: string;
}

export interface AddWalletDialog {
  fields: WalletFields;
  currencies: string[];
}

export interface EditWalletDialog {
  walletId: string;
  fields: WalletFields;
  iconIsEmoji: boolean;
  currencies: string[];
}

export interface Confirmation {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  destructive: boolean;
}

type View = { viewId: string };

export type WalletCommands = {
  "wallets.screen": { args: View; result: WalletsScreen };
  "wallets.addDialog": { args: NoArgs; result: AddWalletDialog };
  "wallets.add": { args: View & { fields: WalletFields }; result: { walletId: string; fields: WalletFields } };
  "wallets.editDialog": { args: View & { walletId: string }; result: EditWalletDialog | null };
  "wallets.save": { args: View & { walletId: string; fields: WalletFields }; result: { done: boolean } };
  "wallets.deleteConfirmation": { args: NoArgs; result: Confirmation };
  "wallets.delete": { args: View & { walletId: string }; result: { done: boolean } };
};

export const wallets = {
  screen: (viewId: string) => call("wallets.screen", { viewId }),
  addDialog: () => call("wallets.addDialog"),
  add: (viewId: string, fields: WalletFields) => call("wallets.add", { viewId, fields }),
  editDialog: (viewId: string, walletId: string) => call("wallets.editDialog", { viewId, walletId }),
  save: (viewId: string, walletId: string, fields: WalletFields) => call("wallets.save", { viewId, walletId, fields }),
  deleteConfirmation: () => call("wallets.deleteConfirmation"),
  delete: (viewId: string, walletId: string) => call("wallets.delete", { viewId, walletId }),
};
