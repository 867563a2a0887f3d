// The two clocks of the loading screen: the run of dots after the message and
// the rotation through the reassuring messages. Both run from the moment the
// screen is shown until it goes.
import { useEffect, useState } from "preact/hooks";

export const DEFAULT_LOADING_MESSAGE = "Verifying your secure vault…";

export const ROTATING_LOADING_MESSAGES: readonly string[] = [
  "Verifying your secure vault…",
  "Syncing financial instincts…",
  "Decrypting your offline ledger…",
  "Preparing zero-knowledge snapshot…",
  "Almost ready…",
];

export const DOTS_INTERVAL_MS = 400;
export const ROTATION_INTERVAL_MS = 2400;

// "" → "." → ".." → "..." → ""
export function nextDots(dots: string): string {
  return dots.length >= 3 ? "" : `${dots}.`;
}

export function nextRotationIndex(index: number): number {
  return (index + 1) % ROTATING_LOADING_MESSAGES.length;
}

// Only the default message rotates; a caller's own message is shown as given.
export function pillMessage(message: string, rotationIndex: number): string {
  return message === DEFAULT_LOADING_MESSAGE ? ROTATING_LOADING_MESSAGES[rotationIndex] : message;
}

export interface LoadingTicker {
  dots: string;
  text: string;
}

export function useLoadingTicker(message: string): LoadingTicker {
  const [dots, setDots] = useState("");
  const [rotationIndex, setRotationIndex] = useState(0);

  useEffect(() => {
    const dotsTimer = setInterval(() => setDots(nextDots), DOTS_INTERVAL_MS);
    const rotationTimer = setInterval(() => setRotationIndex(nextRotationIndex), ROTATION_INTERVAL_MS);
    return () => {
      clearInterval(dotsTimer);
      clearInterval(rotationTimer);
    };
  }, []);

  return { dots, text: pillMessage(message, rotationIndex) };
}
