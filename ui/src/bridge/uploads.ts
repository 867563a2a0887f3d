// Hands a dropped file or a camera frame to the core without turning it into
// text: the bytes go as the body of one POST to the host's own scheme, and
// the core answers with the id it holds them under (scanning.ts). Large
// photos and multi-page statements stay binary the whole way.
import type { PendingFile } from "./scanning";

export const UPLOAD_PATH = "/_upload";

// The name travels URI-encoded: header values are Latin-1 only. The bytes go
// as an ArrayBuffer: WebKitGTK's host side cannot read a Blob request body
// (reading one takes the program down), while plain bytes arrive intact.
export async function uploadFile(body: Blob, name: string): Promise<PendingFile> {
  let response: Response;
  try {
    const bytes = await body.arrayBuffer();
    response = await fetch(UPLOAD_PATH, {
      method: "POST",
      headers: {
        "Content-Type": body.type || "application/octet-stream",
        "X-Quavel-File-Name": encodeURIComponent(name),
      },
      body: bytes,
    });
  } catch {
    throw new Error("The file could not be read.");
  }
  let answer: { id?: unknown; error?: unknown } = {};
  try {
    answer = (await response.json()) as typeof answer;
  } catch {
    // an unreadable answer counts as none
  }
  if (!response.ok || typeof answer.id !== "string") {
    throw new Error(typeof answer.error === "string" && answer.error ? answer.error : "The file could not be read.");
  }
  return { id: answer.id, name };
}
