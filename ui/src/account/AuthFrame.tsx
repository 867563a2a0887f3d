// The frame of the sign-in and registration screens: the brand beside the
// form on wide windows, above it on narrow ones.
import type { ComponentChildren, VNode } from "preact";
import { PRODUCT_NAME, PRODUCT_TAGLINE } from "../app/brand";
import "./auth.css";

function BrandArt(): VNode {
  // A rising line over soft bars: decoration only.
  return (
    <svg class="auth-art" viewBox="0 0 320 150" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id="auth-art-line" x1="0" y1="0" x2="1" y2="0">
          <stop offset="0" stop-color="#3b7dd8" />
          <stop offset="1" stop-color="#2ee6a8" />
        </linearGradient>
        <linearGradient id="auth-art-fill" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stop-color="#2ee6a8" stop-opacity="0.22" />
          <stop offset="1" stop-color="#2ee6a8" stop-opacity="0" />
        </linearGradient>
      </defs>
      {[18, 62, 106, 150, 194, 238, 282].map((x, i) => (
        <rect key={x} x={x} y={150 - (28 + i * 12)} width="22" height={28 + i * 12} rx="6" fill="rgb(255 255 255 / 0.04)" />
      ))}
      <path d="M8 118 C 60 112, 80 86, 120 90 S 190 62, 220 52 S 280 22, 312 14 L 312 150 L 8 150 Z" fill="url(#auth-art-fill)" />
      <path
        d="M8 118 C 60 112, 80 86, 120 90 S 190 62, 220 52 S 280 22, 312 14"
        fill="none"
        stroke="url(#auth-art-line)"
        stroke-width="3"
        stroke-linecap="round"
      />
      <circle cx="312" cy="14" r="5" fill="#2ee6a8" />
    </svg>
  );
}

export function AuthFrame({ children, wide = false }: { children: ComponentChildren; wide?: boolean }): VNode {
  return (
    <div class="auth-page">
      <aside class="auth-brand">
        <div class="auth-brand-glow" aria-hidden="true" />
        <div class="auth-brand-mark">
          <img class="auth-logo" src="/logo.png" alt="" width="56" height="56" />
          <div>
            <div class="auth-product display">{PRODUCT_NAME}</div>
            <div class="auth-tagline">{PRODUCT_TAGLINE}</div>
          </div>
        </div>
        <BrandArt />
      </aside>
      <main class="auth-main">
        <div class={`auth-card card${wide ? " auth-card-wide" : ""}`}>{children}</div>
      </main>
    </div>
  );
}

export function AuthHeading({ title, subtitle, id }: { title: string; subtitle: ComponentChildren; id?: string }): VNode {
  return (
    <header class="auth-heading">
      <h1 id={id}>{title}</h1>
      <p>{subtitle}</p>
    </header>
  );
}
