// The statement dialog's state. Stages: upload (no rows; the last error
// shows), reading (a file is being read; its name shows), review (rows; the
// core's figures for them as they are now), done (the import's answer).
//
// The page keeps what the user changes on the rows and the categories made
// here; every figure comes from the core, asked again whenever the rows
// change, and only the answer to the latest question is drawn. A file the
// core holds for this dialog is let go when another replaces it, on "Change
// file" and when the dialog goes away; answers that arrive after that are
// dropped.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import {
  statements,
  toBridgeError,
  uploadFile,
  uploads,
  type ImportOutcome,
  type PendingFile,
  type StatementReview,
  type StatementRow,
} from "../../bridge";
import { keepUnchanged } from "./reviewFigures";

export type ImportStage = "upload" | "reading" | "review" | "done";

export type RowChange = Partial<Pick<StatementRow, "selected" | "type" | "description" | "categoryId">>;

export interface StatementImport {
  stage: ImportStage;
  fileName: string;
  rows: StatementRow[];
  review: StatementReview | null;
  error: string | null;
  importing: boolean;
  outcome: ImportOutcome | null;
  readDropped(file: File): void;
  chooseFile(): void;
  changeFile(): void;
  changeRow(key: string, change: RowChange): void;
  toggleAll(): void;
  categoryCreated(key: string, categoryId: string): void;
  importRows(): void;
}

const messageOf = (reason: unknown) => toBridgeError(reason).message;
const logged = (what: string) => (reason: unknown) => console.error(`[statements] ${what}:`, messageOf(reason));

export function useStatementImport(viewId: string): StatementImport {
  const [stage, setStage] = useState<ImportStage>("upload");
  const [fileName, setFileName] = useState("");
  const [rows, setRows] = useState<StatementRow[]>([]);
  const [created, setCreated] = useState<string[]>([]);
  const [review, setReview] = useState<StatementReview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const [outcome, setOutcome] = useState<ImportOutcome | null>(null);
  // Moves on whenever what is being read is dropped: older answers are stale.
  const reading = useRef(0);
  const held = useRef<string | null>(null);
  const choosing = useRef(false);

  const letGo = useCallback(() => {
    if (held.current !== null) uploads.discard(held.current).catch(logged("Could not drop the statement"));
    held.current = null;
  }, []);

  useEffect(
    () => () => {
      reading.current++;
      letGo();
    },
    [letGo],
  );

  const startReading = (name: string) => {
    const token = ++reading.current;
    letGo();
    setError(null);
    setRows([]);
    setReview(null);
    setFileName(name);
    setStage("reading");
    return token;
  };

  const backToUpload = (token: number, message: string | null) => {
    if (token !== reading.current) return;
    setError(message);
    setStage("upload");
  };

  const readHeld = (token: number, file: PendingFile) => {
    if (token !== reading.current) {
      uploads.discard(file.id).catch(logged("Could not drop the statement"));
      return;
    }
    held.current = file.id;
    statements.read(viewId, file.id).then(
      (answer) => {
        if (token !== reading.current) return;
        if (answer.rows.length === 0) {
          backToUpload(token, answer.error);
          return;
        }
        setRows(answer.rows);
        setStage("review");
      },
      (reason) => backToUpload(token, messageOf(reason)),
    );
  };

  const readDropped = (file: File) => {
    const token = startReading(file.name);
    uploadFile(file, file.name).then(
      (pending) => readHeld(token, pending),
      (reason) => backToUpload(token, messageOf(reason)),
    );
  };

  const chooseFile = () => {
    if (choosing.current) return;
    choosing.current = true;
    statements
      .chooseFile()
      .then(
        ({ file, error: refusal }) => {
          if (file) readHeld(startReading(file.name), file);
          else if (refusal !== null) setError(refusal);
        },
        (reason) => setError(messageOf(reason)),
      )
      .finally(() => {
        choosing.current = false;
      });
  };

  const changeFile = () => {
    reading.current++;
    letGo();
    setRows([]);
    setReview(null);
    setCreated([]);
    setFileName("");
    setError(null);
    setStage("upload");
  };

  const changeRow = useCallback((key: string, change: RowChange) => {
    setRows((all) =>
      all.map((row) => {
        if (row.key !== key) return row;
        // A row whose date could not be read is never imported.
        if (change.selected && row.dateProblem !== null) return row;
        return { ...row, ...change };
      }),
    );
  }, []);

  const toggleAll = () => {
    const select = !review?.allSelected;
    setRows((all) =>
      all.map((row) => {
        const selected = select && row.dateProblem === null;
        // Rows already so keep their object: the list redraws only the others.
        return row.selected === selected ? row : { ...row, selected };
      }),
    );
  };

  const categoryCreated = useCallback(
    (key: string, categoryId: string) => {
      setCreated((ids) => (ids.includes(categoryId) ? ids : [...ids, categoryId]));
      changeRow(key, { categoryId });
    },
    [changeRow],
  );

  const importRows = () => {
    if (importing) return;
    setImporting(true);
    setError(null);
    statements
      .import(viewId, rows)
      .then(
        (answer) => {
          // Nothing booked: the review stays, with why, so the rows can be fixed.
          if (answer.imported === 0 && answer.problem !== null) {
            setError(answer.problem);
            return;
          }
          setOutcome(answer);
          setStage("done");
        },
        (reason) => setError(messageOf(reason)),
      )
      .finally(() => setImporting(false));
  };

  // The figures for the rows as they are now.
  const asked = useRef(0);
  useEffect(() => {
    if (stage !== "review") return;
    const question = ++asked.current;
    statements.review(viewId, fileName, rows, created).then((answer) => {
      if (question === asked.current) setReview((previous) => keepUnchanged(previous, answer));
    }, logged("Could not read the review"));
  }, [stage, viewId, fileName, rows, created]);

  return {
    stage,
    fileName,
    rows,
    review,
    error,
    importing,
    outcome,
    readDropped,
    chooseFile,
    changeFile,
    changeRow,
    toggleAll,
    categoryCreated,
    importRows,
  };
}
