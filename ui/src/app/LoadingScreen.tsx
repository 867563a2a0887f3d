// Full-window screen shown while anything at start is still undecided.
import type { VNode } from "preact";
import { useEffect } from "preact/hooks";
import { PRODUCT_NAME, PRODUCT_TAGLINE } from "./brand";
import { GallopingMascot } from "./GallopingMascot";
import { DEFAULT_LOADING_MESSAGE, useLoadingTicker } from "./loadingTicker";
import "./loading-screen.css";

export interface LoadingScreenProps {
  message?: string;
  submessage?: string;
}

const SPEED_LINES = 4;

export function LoadingScreen({
  message = DEFAULT_LOADING_MESSAGE,
  submessage = PRODUCT_TAGLINE,
}: LoadingScreenProps): VNode {
  const { dots, text } = useLoadingTicker(message);

  // A user-timing mark each time the screen appears: start-up timing and the
  // end-to-end tests read it, since the screen may be gone before they look.
  useEffect(() => {
    try {
      performance.mark("quavel:loading-screen", { detail: { message, submessage } });
    } catch {
      /* user timing unavailable */
    }
  }, [message, submessage]);

  return (
    <div class="loading-screen" aria-busy="true" data-testid="loading-screen">
      <div class="loading-speed-lines" aria-hidden="true">
        {Array.from({ length: SPEED_LINES }, (_, i) => (
          <span key={i} class="loading-speed-line" />
        ))}
      </div>

      <div class="loading-content">
        <GallopingMascot />

        <div class="loading-track" aria-hidden="true">
          <span class="loading-track-run" />
        </div>

        <div class="loading-brand">
          <span class="loading-brand-dot" aria-hidden="true" />
          <span class="loading-brand-name">{PRODUCT_NAME}</span>
        </div>

        <p class="loading-submessage">{submessage}</p>

        <div class="loading-pill card">
          <span class="loading-spinner" aria-hidden="true" />
          <span class="loading-message" role="status">
            <span key={text} class="loading-message-text" data-testid="loading-message">
              {text}
            </span>
          </span>
          <span class="loading-dots" aria-hidden="true" data-testid="loading-dots">
            {dots}
          </span>
        </div>
      </div>
    </div>
  );
}
