// The goals screen: each goal's progress, and the rules of its New, Add
// Progress and Delete dialogs, all decided in the core.
import { call, type NoArgs } from "./transport";
import type { Confirmation } from "./wallets";

export interface GoalCard {
  id: string;
  name: string;
  accent: string; // by position: "#2EE6A8" first, third…, "#3B7DD8" second, fourth…
  icon: string;
  iconIsEmoji: boolean; // false: a target glyph in the accent colour
  targetText: string; // "$500"
  savedText: string; // "$100 saved"
  percent: number; // 0..100, whole: the ring's arc and the bar
  percentText: string; // "20%"
  toGoText: string; // "$400 to go"
  reached: boolean; // "🎉 Goal Reached!" instead of "Add Progress"
}

export interface GoalsScreen {
  goals: GoalCard[];
  empty: { title: string; line: string } | null; // "No goals yet"
}

export interface GoalFields {
  icon: string;
  name: string;
  target: string; // as typed
  color: string;
}

export interface NewGoalDialog {
  title: string; // "New Goal"
  confirmLabel: string; // "Create Goal"
  cancelLabel: string;
  namePlaceholder: string; // "Goal name (e.g. New Home)"
  targetPlaceholder: string; // "Target amount"
  fields: GoalFields;
  colorSwatches: string[]; // the six
}

export interface ProgressDialog {
  goalId: string;
  title: string; // "Add Progress"
  message: string; // 'How much did you save toward "New Home"?'
  placeholder: string; // "Amount saved"
  confirmLabel: string; // "Add"
  cancelLabel: string;
}

type View = { viewId: string };
type ById = View & { goalId: string };

export type GoalCommands = {
  "goals.screen": { args: View; result: GoalsScreen };
  "goals.newDialog": { args: NoArgs; result: NewGoalDialog };
  // Nothing is created when the trimmed name or the target is empty: `goalId`
  // is "" and `fields` are the entered ones; otherwise the initial ones again.
  "goals.create": { args: View & { fields: GoalFields }; result: { goalId: string; fields: GoalFields } };
  "goals.progressDialog": { args: ById; result: ProgressDialog | null };
  // An empty amount adds nothing (`done` false).
  "goals.addProgress": { args: ById & { amount: string }; result: { done: boolean } };
  "goals.deleteConfirmation": { args: NoArgs; result: Confirmation };
  "goals.delete": { args: ById; result: { done: boolean } };
};

export const goals = {
  screen: (viewId: string) => call("goals.screen", { viewId }),
  newDialog: () => call("goals.newDialog"),
  create: (viewId: string, fields: GoalFields) => call("goals.create", { viewId, fields }),
  progressDialog: (viewId: string, goalId: string) => call("goals.progressDialog", { viewId, goalId }),
  addProgress: (viewId: string, goalId: string, amount: string) =>
    call("goals.addProgress", { viewId, goalId, amount }),
  deleteConfirmation: () => call("goals.deleteConfirmation"),
  delete: (viewId: string, goalId: string) => call("goals.delete", { viewId, goalId }),
};
