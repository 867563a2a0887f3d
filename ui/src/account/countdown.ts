// The countdown before a confirmation code can be sent again: one second per
// tick from 60 down to 0, restarted whenever a code has been sent.
import { useCallback, useEffect, useState } from "preact/hooks";

export const RESEND_COUNTDOWN_SECONDS = 60;
export const COUNTDOWN_TICK_MS = 1000;

export function nextCountdown(seconds: number): number {
  return Math.max(0, seconds - 1);
}

export function resendCountdownText(seconds: number): string {
  return `Resend code in ${seconds}s`;
}

export interface Countdown {
  seconds: number;
  running: boolean;
  restart: (seconds?: number) => void;
}

// Starts at `initial`; the timer runs only while there is something to count.
export function useCountdown(initial: number = RESEND_COUNTDOWN_SECONDS): Countdown {
  const [seconds, setSeconds] = useState(initial);
  // A restart at the same count must still start a fresh second.
  const [round, setRound] = useState(0);
  const running = seconds > 0;

  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setSeconds(nextCountdown), COUNTDOWN_TICK_MS);
    return () => clearInterval(timer);
  }, [running, round]);

  const restart = useCallback((from: number = RESEND_COUNTDOWN_SECONDS) => {
    setSeconds(from);
    setRound((r) => r + 1);
  }, []);

  return { seconds, running, restart };
}
