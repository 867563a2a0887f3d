// The bytes a request body or a file holds, whichever form the page sent
// them in (a Blob, an ArrayBuffer, a typed array), for page tests only.
export async function bytesOf(body: BodyInit | Blob | null | undefined): Promise<number[]> {
  return [...new Uint8Array(await new Response(body ?? null).arrayBuffer())];
}
