// The strength of a password as the core judges it, asked again on every
// change; an answer for a password that has changed since is dropped.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { auth, type PasswordStrength } from "../bridge";

const NO_STRENGTH: PasswordStrength = { registration: { level: 0, label: "" }, newPasswordLevel: 0 };

export function usePasswordStrength(password: string): PasswordStrength {
  const [strength, setStrength] = useState<PasswordStrength>(NO_STRENGTH);
  useEffect(() => {
    if (password === "") {
      setStrength(NO_STRENGTH);
      return;
    }
    let current = true;
    auth.passwordStrength(password).then(
      (answer) => {
        if (current) setStrength(answer);
      },
      () => {
        if (current) setStrength(NO_STRENGTH);
      },
    );
    return () => {
      current = false;
    };
  }, [password]);
  return strength;
}

// Colour of one segment once reached. Set New Password's four segments: the
// first two amber, the last two green. Registration's three: by the level.
export type SegmentColour = "amber" | "green" | "red";

export function newPasswordSegmentColour(segment: number): SegmentColour {
  return segment <= 2 ? "amber" : "green";
}

export function registrationSegmentColour(level: number): SegmentColour {
  return level <= 1 ? "red" : level === 2 ? "amber" : "green";
}

export interface StrengthBarProps {
  level: number;
  segments: number;
  colour: (segment: number) => SegmentColour;
  label?: string;
}

export function StrengthBar({ level, segments, colour, label }: StrengthBarProps): VNode {
  return (
    <div class="strength" data-testid="strength" data-level={level}>
      <div
        class="strength-segments"
        role="meter"
        aria-label="Password strength"
        aria-valuemin={0}
        aria-valuemax={segments}
        aria-valuenow={level}
        aria-valuetext={label || undefined}
      >
        {Array.from({ length: segments }, (_, i) => (
          <span key={i} class={`strength-segment${i < level ? ` ${colour(i + 1)}` : ""}`} />
        ))}
      </div>
      {label !== undefined && <span class={`strength-label level-${level}`}>{label}</span>}
    </div>
  );
}
