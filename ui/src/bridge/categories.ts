// The categories page, the category dialog, the entry form's category picker
// with its quick dialog, and the choosers every icon and colour field uses.
import type { Category, EntryType } from "./store";
import { call, type Done, type NoArgs } from "./transport";
import type { Confirmation } from "./wallets";

export interface CategoryLine {
  id: string;
  name: string;
  type: EntryType;
  icon: string;
  iconIsEmoji: boolean;
  initial: string;
  color: string;
  transactionCount: number;
  countText: string;
}

export interface CategoryCard {
  category: CategoryLine;
  subcategoryCount: number;
  summary: string;
  subcategories: CategoryLine[];
}

export interface CategorySection {
  type: EntryType;
  label: string;
  cards: CategoryCard[];
}

export interface CategoriesPage {
  sections: CategorySection[];
}

export type CategoryDialogKind = "newCategory" | "newSubcategory" | "editCategory" | "editSubcategory";

export interface CategoryFields {
  name: string;
  type: EntryType;
  icon: string;
  color: string;
}

export interface CategoryDialog {
  kind: CategoryDialogKind;
  title: string;
  subtitle: string;
  showTypeSwitch: boolean;
  categoryId: string;
  parentId: string;
  fields: CategoryFields;
  iconIsEmoji: boolean;
}

export interface CategorySaveResult {
  categoryId: string;
  expandCategoryId: string;
  fields: CategoryFields;
}

export interface PickerEntry {
  id: string;
  name: string;
  icon: string;
  iconIsEmoji: boolean;
  color: string;
  subcategory: boolean;
  selected: boolean;
}

export interface CategoryPicker {
  hasSelection: boolean;
  selection: PickerEntry;
  buttonLabel: string;
  entries: PickerEntry[];
}

export interface QuickCategoryDialog {
  title: string;
  subtitle: string;
  fields: CategoryFields;
}

export interface Choosers {
  colorSwatches: string[];
  emojiGroups: { label: string; emojis: string[] }[];
  defaultIcon: string;
}

type View = { viewId: string };

export type CategoryCommands = {
  "categories.page": { args: View; result: CategoriesPage };
  "categories.newDialog": { args: { lastType: EntryType }; result: CategoryDialog };
  "categories.newSubcategoryDialog": { args: View & { parentId: string }; result: CategoryDialog | null };
  "categories.editDialog": { args: View & { categoryId: string }; result: CategoryDialog | null };
  "categories.save": { args: View & { dialog: CategoryDialog; fields: CategoryFields }; result: CategorySaveResult };
  "categories.deleteConfirmation": { args: View & { categoryId: string }; result: Confirmation | null };
  "categories.delete": { args: View & { categoryId: string }; result: Done };
  "categories.picker": {
    args: View & { type: EntryType; selectedId: string; createdHere?: Category[] };
    result: CategoryPicker;
  };
  "categories.quickDialog": { args: { type: EntryType }; result: QuickCategoryDialog };
  "categories.quickCreate": { args: View & { type: EntryType; fields: CategoryFields }; result: Category | null };
  "categories.suggest": { args: View & { title: string; selectedCategoryId: string }; result: string | null };
  "screens.choosers": { args: NoArgs; result: Choosers };
};

export const categories = {
  page: (viewId: string) => call("categories.page", { viewId }),
  newDialog: (lastType: EntryType) => call("categories.newDialog", { lastType }),
  newSubcategoryDialog: (viewId: string, parentId: string) =>
    call("categories.newSubcategoryDialog", { viewId, parentId }),
  editDialog: (viewId: string, categoryId: string) => call("categories.editDialog", { viewId, categoryId }),
  save: (viewId: string, dialog: CategoryDialog, fields: CategoryFields) =>
    call("categories.save", { viewId, dialog, fields }),
  deleteConfirmation: (viewId: string, categoryId: string) =>
    call("categories.deleteConfirmation", { viewId, categoryId }),
  delete: (viewId: string, categoryId: string) => call("categories.delete", { viewId, categoryId }),
  picker: (viewId: string, type: EntryType, selectedId: string, createdHere: Category[] = []) =>
    call("categories.picker", { viewId, type, selectedId, createdHere }),
  quickDialog: (type: EntryType) => call("categories.quickDialog", { type }),
  quickCreate: (viewId: string, type: EntryType, fields: CategoryFields) =>
    call("categories.quickCreate", { viewId, type, fields }),
  suggest: (viewId: string, title: string, selectedCategoryId: string) =>
    call("categories.suggest", { viewId, title, selectedCategoryId }),
  choosers: () => call("screens.choosers"),
};
