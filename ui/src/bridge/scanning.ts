// Receipt scanning and statement import. Photos and statements never cross
// the bridge as text: a file the user picks in the native chooser is read by
// the core itself, and a dropped file or a camera frame is handed over once
// through `uploadFile` (uploads.ts). Either way the page holds only a
// `PendingFile` id; the core prepares the picture, asks the account server
// and answers with the filled form or the review rows.
import type { EntryForm } from "./entry";
import type { EntryType } from "./store";
import { call, type NoArgs } from "./transport";

// A file the core holds for one scan or one statement reading.
export interface PendingFile {
  id: string;
  name: string;
}

// What a native chooser gave: a file, a refusal (`error`, e.g. "Receipt
// scanning needs an image file. …"), or neither when the user cancelled.
export interface FileChoice {
  file: PendingFile | null;
  error: string | null;
}

// A scan's end. Success: `form` is the entry form filled from the answer
// (the page switches to form mode). Failure: `form` is null, `error` is the
// scan error text and `detail` the error dialog's detail line for it.
export interface ScanOutcome {
  form: EntryForm | null;
  error: string | null;
  detail: string | null;
}

// One review row as the page keeps it, the user's edits included.
export interface StatementRow {
  key: string; // "{index}-{date}-{amount}"
  date: string; // "yyyy-MM-dd" when it could be read, else the text as received
  description: string;
  amount: number;
  type: EntryType;
  category: string; // the answer's category text
  categoryId: string; // "" = none
  duplicate: boolean;
  selected: boolean;
  // Set when the received date could not be read: the row cannot be
  // selected or imported ("Date not recognised: …").
  dateProblem: string | null;
}

// Reading a statement: review rows, or the upload-state error text (already
// the text to show: "No transactions found in this file.", the fallback
// models text, …).
export interface StatementReading {
  rows: StatementRow[];
  error: string | null;
}

export interface CategoryChoice {
  id: string;
  label: string; // "Groceries" or "  ↳ Coffee"
}

export interface StatementRowFigures {
  key: string;
  dateText: string; // "Mar 5, 25", the raw text, or "—"
  typeLabel: string; // "− Expense" or "+ Income"
  amountText: string; // "$12.50"
}

// Everything the review draws, from the rows as they are now.
export interface StatementReview {
  fileName: string;
  foundText: string; // "12 found"
  incomeText: string | null; // "2 income"
  duplicatesText: string | null; // "3 duplicates"
  allSelected: boolean;
  selectedText: string; // "3 of 12 selected"
  footerText: string; // "Select transactions" or "3 will be imported"
  importLabel: string; // "Import 3", or "Import " while nothing is selected
  canImport: boolean;
  rows: StatementRowFigures[];
  // The category choices per type: the view's categories in store order,
  // then the ones created in this dialog, each once.
  choices: { expense: CategoryChoice[]; income: CategoryChoice[] };
}

// The parent choice of the dialog's "New Category": the main categories of
// the type, or the note shown when there are none.
export interface ParentChoices {
  parents: CategoryChoice[];
  note: string | null; // "No expense parent categories yet — save this as top-level first."
}

export interface NewCategoryOutcome {
  categoryId: string | null;
  problem: string | null; // "Name is required"
}

export interface ImportOutcome {
  imported: number;
  heading: string; // "3 transactions imported"
  problem: string | null; // nothing was imported past this point
}

type View = { viewId: string };

export type ScanningCommands = {
  // Opens the native image chooser ("camera": on the desktop a plain image
  // chooser too) and checks the file is a photo.
  "receipts.choosePhoto": { args: { source: "camera" | "upload" }; result: FileChoice };
  // Checks, converts and shrinks the photo, sends it to the receipt parser
  // (at most 4 minutes) and fills `form` from the answer.
  "receipts.scan": { args: View & { form: EntryForm; fileId: string }; result: ScanOutcome };
  // The error dialog's detail line for a failure the page met itself.
  "receipts.errorDetail": { args: { error: string }; result: string };
  "statements.chooseFile": { args: NoArgs; result: FileChoice };
  "statements.read": { args: View & { fileId: string }; result: StatementReading };
  "statements.review": {
    args: View & { fileName: string; rows: StatementRow[]; createdCategoryIds: string[] };
    result: StatementReview;
  };
  "statements.parentChoices": { args: View & { type: EntryType }; result: ParentChoices };
  "statements.addCategory": {
    args: View & { name: string; type: EntryType; parentId: string };
    result: NewCategoryOutcome;
  };
  "statements.import": { args: View & { rows: StatementRow[] }; result: ImportOutcome };
  // Drops a held file the page no longer needs (dialog closed, file changed).
  "uploads.discard": { args: { fileId: string }; result: Record<string, never> };
};

export const receipts = {
  choosePhoto: (source: "camera" | "upload") => call("receipts.choosePhoto", { source }),
  scan: (viewId: string, form: EntryForm, fileId: string) => call("receipts.scan", { viewId, form, fileId }),
  errorDetail: (error: string) => call("receipts.errorDetail", { error }),
};

export const statements = {
  chooseFile: () => call("statements.chooseFile"),
  read: (viewId: string, fileId: string) => call("statements.read", { viewId, fileId }),
  review: (viewId: string, fileName: string, rows: StatementRow[], createdCategoryIds: string[]) =>
    call("statements.review", { viewId, fileName, rows, createdCategoryIds }),
  parentChoices: (viewId: string, type: EntryType) => call("statements.parentChoices", { viewId, type }),
  addCategory: (viewId: string, name: string, type: EntryType, parentId: string) =>
    call("statements.addCategory", { viewId, name, type, parentId }),
  import: (viewId: string, rows: StatementRow[]) => call("statements.import", { viewId, rows }),
};

export const uploads = {
  discard: (fileId: string) => call("uploads.discard", { fileId }),
};
