import { api } from './api';

/** Puts the support summary on the clipboard and answers it; failures reach the caller. */
export async function copySupportDetails(): Promise<string> {
  const text = await api.supportDetails();
  await navigator.clipboard.writeText(text);
  return text;
}
