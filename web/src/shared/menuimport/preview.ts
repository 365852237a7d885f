// What the import dialog shows and allows, worked out from the checked rows.
import { replacesOwnMenu, tt, type MenuNow, type Message, type ParseResult, type ParsedRow } from './menuCsv';
import type { ImportMode } from '../records';

export interface PreviewEntry {
  /** The item as its first row writes it. */
  name: string;
  isVeg: boolean;
  taxRate: number;
  rows: ParsedRow[];
  inMenu: boolean;
}

export interface PreviewCategory {
  name: string;
  entries: PreviewEntry[];
}

export interface Preview {
  categories: PreviewCategory[];
  itemCount: number;
  newCount: number;
  inMenuCount: number;
  /** Rows with errors, which never reach the program. */
  problemRows: ParsedRow[];
  cleanCount: number;
}

/** Rows grouped by category as written, then by item name in any letter case, each in order of first appearance. */
export function previewOf(result: ParseResult, existingNames: readonly string[]): Preview {
  const existing = new Set(existingNames.map((name) => name.toLowerCase()));
  const categories: PreviewCategory[] = [];
  const entries = new Map<string, PreviewEntry>();
  for (const row of result.rows) {
    if (!row.category || !row.item) continue;
    let category = categories.find((c) => c.name === row.category);
    if (!category) {
      category = { name: row.category, entries: [] };
      categories.push(category);
    }
    const key = `${row.category}\u0000${row.item.toLowerCase()}`;
    const entry = entries.get(key);
    if (entry) {
      entry.rows.push(row);
      continue;
    }
    const created: PreviewEntry = {
      name: row.item,
      isVeg: row.isVeg,
      taxRate: row.taxRate,
      rows: [row],
      inMenu: existing.has(row.item.toLowerCase()),
    };
    entries.set(key, created);
    category.entries.push(created);
  }
  const all = [...entries.values()];
  const problemRows = result.rows.filter((row) => row.errors.length > 0);
  return {
    categories,
    itemCount: all.length,
    newCount: all.filter((e) => !e.inMenu).length,
    inMenuCount: all.filter((e) => e.inMenu).length,
    problemRows,
    cleanCount: result.rows.length - problemRows.length,
  };
}

export type EntryStatus = 'problem' | 'skip' | 'update' | 'new';

export function entryStatus(entry: PreviewEntry, mode: ImportMode): EntryStatus {
  if (entry.rows.some((row) => row.errors.length > 0)) return 'problem';
  if (!entry.inMenu) return 'new';
  return mode === 'add' ? 'skip' : 'update';
}

const kNoItems: ReadonlyArray<{ name: string }> = [];

/** The restaurant's own items: a sample menu holds none. */
export function ownItems(menu: MenuNow): ReadonlyArray<{ name: string }> {
  return menu === 'sample' ? kNoItems : menu;
}

/** The mode an import starts in: a sample is replaced; otherwise the one asked for, else adding to an empty menu and updating one that has items. */
export function startMode(menu: MenuNow, asked?: ImportMode): ImportMode {
  if (menu === 'sample') return 'replace';
  return asked ?? (menu.length > 0 ? 'update' : 'add');
}

/** The word that confirms a replacement, in any letter case. */
export function confirmsReplace(typed: string): boolean {
  return typed.trim().toUpperCase() === 'REPLACE';
}

export interface ImportGate {
  menu: MenuNow;
  preview: Preview;
  mode: ImportMode;
  skipProblems: boolean;
  confirmation: string;
}

/** Why the import cannot start with these choices, or null when it can. */
export function importProblem({ menu, preview, mode, skipProblems, confirmation }: ImportGate): Message | null {
  if (preview.cleanCount === 0) return tt('The file has no row that can be imported.');
  if (preview.problemRows.length > 0 && !skipProblems) return tt('Skip the rows with problems to import the rest.');
  return !replacesOwnMenu(menu, mode) || confirmsReplace(confirmation) ? null : tt('Type REPLACE to confirm.');
}
