// Shows a text in which an e-mail address may appear; each appearance becomes
// a mail link (opened by the system's mail program).
import type { VNode } from "preact";

export type TextPart = { kind: "text"; text: string } | { kind: "email"; text: string };

// Splits `text` around every appearance of `email` (matched in any letter case).
export function splitOnEmail(text: string, email: string): TextPart[] {
  if (!email) return text ? [{ kind: "text", text }] : [];
  const parts: TextPart[] = [];
  const lowerText = text.toLowerCase();
  const lowerEmail = email.toLowerCase();
  let from = 0;
  for (let at = lowerText.indexOf(lowerEmail); at >= 0; at = lowerText.indexOf(lowerEmail, from)) {
    if (at > from) parts.push({ kind: "text", text: text.slice(from, at) });
    parts.push({ kind: "email", text: text.slice(at, at + email.length) });
    from = at + email.length;
  }
  if (from < text.length) parts.push({ kind: "text", text: text.slice(from) });
  return parts;
}

export function MailLink({ email }: { email: string }): VNode {
  // target="_blank" hands the address to the system's mail program.
  return (
    <a class="mail-link" href={`mailto:${email}`} target="_blank" rel="noopener noreferrer">
      {email}
    </a>
  );
}

export function TextWithMailLinks({ text, email }: { text: string; email: string }): VNode {
  return (
    <>
      {splitOnEmail(text, email).map((part, i) =>
        part.kind === "email" ? <MailLink key={i} email={part.text} /> : <span key={i}>{part.text}</span>,
      )}
    </>
  );
}
