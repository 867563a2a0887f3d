// A new, empty ledger in a file the user chooses with the save dialog.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { setup } from "../../bridge";
import { Spinner, TextField } from "../../common/fields";
import { PanelError } from "./PanelError";
import { EncryptionNote, ProfileNameField } from "./ProfileFields";
import { useHeldFlow } from "./useHeldFlow";

export const CREATE_FAILED_TEXT = "Could not create the database.";

export interface CreatePanelProps {
  userName: string;
  userEmail: string;
  onCreated(): void;
}

export function CreatePanel({ userName, userEmail, onCreated }: CreatePanelProps): VNode {
  const [name, setName] = useState(userName);
  const [email, setEmail] = useState(userEmail);
  const [error, setError] = useState("");
  const flow = useHeldFlow<"create">();
  const creating = flow.running === "create";
  const blank = name.trim() === "";

  const create = (event: Event) => {
    event.preventDefault();
    if (creating || blank) return;
    setError("");
    flow.run("create", () => setup.createLocal(name, email), {
      done: onCreated,
      failed: (reason) => setError(reason.message || CREATE_FAILED_TEXT),
    });
  };

  return (
    <form class="setup-panel" onSubmit={create} noValidate>
      <PanelError message={error} />
      <ProfileNameField id="setup-create-name" value={name} onValue={setName} placeholder="e.g. John" disabled={creating} />
      <TextField
        id="setup-create-email"
        label="Email (optional)"
        type="email"
        inputMode="email"
        value={email}
        onValue={setEmail}
        autoComplete="email"
        disabled={creating}
      />
      <EncryptionNote />
      <button type="submit" class="btn btn-primary btn-block" disabled={creating || blank}>
        {creating && <Spinner />}
        {creating ? "Creating…" : "Create Database"}
      </button>
    </form>
  );
}
