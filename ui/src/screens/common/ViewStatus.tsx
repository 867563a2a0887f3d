// What a money screen shows about its store view besides its figures: a
// placeholder until the first figures are drawn, a small mark while a reload
// the user asked for runs over figures already drawn, and why nothing could
// be read.
import type { VNode } from "preact";
import { FormError, Spinner } from "../../common/fields";
import { AlertIcon } from "../../common/icons";
import "./viewStatus.css";

export const LOADING_TEXT = "Loading…";
export const REFRESHING_TEXT = "Refreshing…";

// Takes the place of the figures; announced politely, never stealing focus.
export function ViewLoading(): VNode {
  return (
    <div class="view-loading" role="status" aria-live="polite" data-testid="view-loading">
      <Spinner />
      <span>{LOADING_TEXT}</span>
    </div>
  );
}

// Sits beside the title: the figures stay where they are while they are read again.
export function ViewRefreshing(): VNode {
  return (
    <span class="view-refreshing" role="status" aria-live="polite" data-testid="view-refreshing">
      <Spinner />
      <span class="view-refreshing-text">{REFRESHING_TEXT}</span>
    </span>
  );
}

export function ViewError({ what, message }: { what: string; message: string }): VNode {
  return (
    <FormError>
      <AlertIcon />
      <span data-testid="view-error">
        {what} {message}
      </span>
    </FormError>
  );
}
