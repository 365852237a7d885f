// Answers that may arrive out of order (polls, lookups) are applied only when
// they belong to the newest request.

/** The program answers arrays; anything else (a stray null) counts as empty. */
export function listOf<T>(value: readonly T[] | null | undefined): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/**
 * Each request takes a number; only the newest one's answer may replace what
 * is shown, so a slow old answer can never bring back a settled table.
 */
export class LoadSequence {
  private last = 0;

  begin(): number {
    return ++this.last;
  }

  isNewest(ticket: number): boolean {
    return ticket === this.last;
  }
}
