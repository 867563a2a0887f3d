// The category learned for a title, asked while the title is typed. Only the
// answer for the newest title counts: a slower answer for an earlier spelling
// must not pick a category the final title would not.
import { useCallback, useEffect, useRef } from "preact/hooks";
import { categories, toBridgeError } from "../../bridge";

export function useCategorySuggestion(
  viewId: string,
  // Called with the suggested id for the title as it still is; the caller
  // decides, with the form as it is by then, whether it applies.
  apply: (categoryId: string) => void,
): (title: string, selectedCategoryId: string) => void {
  const asked = useRef(0);

  // Gone with its form: an answer still on its way fills nothing.
  useEffect(
    () => () => {
      asked.current++;
    },
    [],
  );

  return useCallback(
    (title: string, selectedCategoryId: string) => {
      const ask = ++asked.current;
      if (title.length < 2) return;
      categories.suggest(viewId, title, selectedCategoryId).then(
        (categoryId) => {
          if (ask === asked.current && categoryId) apply(categoryId);
        },
        (reason) => console.error("[entry] Could not suggest a category:", toBridgeError(reason).message),
      );
    },
    [viewId, apply],
  );
}
