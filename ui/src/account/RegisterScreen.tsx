// The registration route: the form step, then the code step. The form keeps
// its values when the user goes back to edit them.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { AuthFrame } from "./AuthFrame";
import { CodeStep } from "./CodeStep";
import { EMPTY_REGISTRATION, RegistrationFormStep, type RegistrationValues } from "./RegistrationFormStep";

export function RegisterScreen(): VNode {
  const [values, setValues] = useState<RegistrationValues>(EMPTY_REGISTRATION);
  const [codeEmail, setCodeEmail] = useState<string | null>(null);

  return (
    <AuthFrame wide={codeEmail === null}>
      {codeEmail === null ? (
        <RegistrationFormStep values={values} onValues={setValues} onCodeSent={setCodeEmail} />
      ) : (
        <CodeStep email={codeEmail} onEdit={() => setCodeEmail(null)} />
      )}
    </AuthFrame>
  );
}
