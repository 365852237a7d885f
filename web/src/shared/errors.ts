import { CommandError, type ErrorCause, type ErrorKind } from './bridge';

/** The text a screen shows for anything that failed: the program's sentence, unchanged. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** The kind of a command the program refused, or null for any other failure. */
export function errorKind(error: unknown): ErrorKind | null {
  return error instanceof CommandError ? error.kind : null;
}

/** The cause a refused command named beside its kind (a printer that may have printed part of it), or null. */
export function errorCause(error: unknown): ErrorCause | null {
  return error instanceof CommandError ? error.condition : null;
}
