// The legal texts shown from the registration form. Plain words, numbered
// sections; the date is the one the terms version refers to.
export const LEGAL_LAST_UPDATED = "August 29, 2026";

export interface LegalSection {
  heading: string;
  body: string;
}

export interface LegalDocument {
  tab: string;
  title: string;
  sections: LegalSection[];
}

export type LegalTab = "terms" | "privacy";

export const LEGAL_DOCUMENTS: Record<LegalTab, LegalDocument> = {
  terms: {
    tab: "Terms of Service",
    title: "Terms and Conditions",
    sections: [
      {
        heading: "1. Agreement",
        body: "By creating an account or using Quavel you agree to these terms. If you do not agree, do not use the program.",
      },
      {
        heading: "2. Your account",
        body: "You are responsible for keeping your password and your account safe and for everything done with your account. Tell us at once if you believe someone else has used it.",
      },
      {
        heading: "3. Your ledger",
        body: "Your ledger belongs to you. It is sealed with your account key before it is stored, whether on your device or in the cloud copy of your account. Keep backups of the files that matter to you.",
      },
      {
        heading: "4. Acceptable use",
        body: "Do not misuse the service: no attempts to break into other accounts, to overload or disturb the service, or to use it for anything unlawful. We may suspend or close accounts that do.",
      },
      {
        heading: "5. Financial information",
        body: "Quavel helps you keep track of your money. Its figures, summaries and suggestions, including those of the money coach, are information, not financial, tax or legal advice.",
      },
      {
        heading: "6. Availability and changes",
        body: "We work to keep the service running but cannot promise it will always be available or free of faults. We may change these terms; when we do, we update the date above and ask you to agree again where the change matters.",
      },
      {
        heading: "7. Liability",
        body: "To the extent the law allows, the service is provided as it is, and we are not liable for indirect losses or for loss of data you did not back up.",
      },
    ],
  },
  privacy: {
    tab: "Privacy Policy",
    title: "Privacy Policy",
    sections: [
      {
        heading: "1. What we collect",
        body: "Your name, e-mail address and user name, a protected form of your password, and the sign-in sessions of your devices. We do not sell any of it.",
      },
      {
        heading: "2. Your financial data",
        body: "Your ledger is kept on your device and sealed with your account key before any copy leaves it. The cloud copy we store is sealed; we cannot read it.",
      },
      {
        heading: "3. Receipts, statements and the money coach",
        body: "When you scan a receipt, import a statement or ask the money coach, the picture, document or summary you send is processed to answer that request and is not kept afterwards.",
      },
      {
        heading: "4. E-mail",
        body: "We send e-mail only for your account: confirmation codes, recovery details and notices about your account.",
      },
      {
        heading: "5. Security",
        body: "Tokens and keys on your device are kept in the system's protected credential store. Connections to the service are encrypted.",
      },
      {
        heading: "6. Your choices",
        body: "You can ask for a copy of the account data we hold or for your account to be deleted by writing to support. Deleting your account removes its cloud copy.",
      },
    ],
  },
};
