import type { Area, DiningTable, NewOr } from '../../shared/records';

/** The badge of an area whose prices are raised: "+₹10" or "+5%"; none at menu price. */
export function markupText(area: Pick<Area, 'markupType' | 'markupValue'>): string | null {
  if (!(area.markupValue > 0)) return null;
  return area.markupType === 'percent' ? `+${area.markupValue}%` : `+₹${area.markupValue}`;
}

/** The tables of one area, in the order the program listed them. */
export function tablesOf(areaId: number, tables: readonly DiningTable[]): DiningTable[] {
  return tables.filter((table) => table.areaId === areaId);
}

/** What a dialog edits: numbers stay as typed until Save reads them. */
export interface AreaDraft {
  /** 0 for a new area: it is stored without an id. */
  id: number;
  name: string;
  sort: string;
  markupType: 'flat' | 'percent';
  markupValue: string;
}

export interface TableDraft {
  /** 0 for a new table: it is stored without an id. */
  id: number;
  areaId: number;
  name: string;
  seats: string;
  sort: string;
}

/** A new area goes after the others, at menu price. */
export function areaDraft(area: Area | undefined, areaCount: number): AreaDraft {
  return {
    id: area?.id ?? 0,
    name: area?.name ?? '',
    sort: String(area?.sort ?? areaCount),
    markupType: area?.markupType === 'percent' ? 'percent' : 'flat',
    markupValue: String(area?.markupValue ?? 0),
  };
}

/** A new table goes after the tables already in its area, with four seats. */
export function tableDraft(table: DiningTable | undefined, areaId: number, tables: readonly DiningTable[]): TableDraft {
  return {
    id: table?.id ?? 0,
    areaId: table?.areaId ?? areaId,
    name: table?.name ?? '',
    seats: String(table?.seats ?? 4),
    sort: String(table?.sort ?? tablesOf(areaId, tables).length),
  };
}

const idOf = (draft: { id: number }) => (draft.id ? { id: draft.id } : {});

function wholeNumber(text: string): number | null {
  const value = Number(text);
  return text.trim() !== '' && Number.isInteger(value) ? value : null;
}

function amount(text: string): number | null {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) && value >= 0 ? value : null;
}

/**
 * The area to store, or null while it can't be saved: a blank name, or a
 * markup below zero, which would sell below the menu price.
 */
export function areaToSave(draft: AreaDraft): NewOr<Area> | null {
  const name = draft.name.trim();
  const sort = wholeNumber(draft.sort);
  const markupValue = amount(draft.markupValue);
  if (!name || sort === null || markupValue === null) return null;
  return { ...idOf(draft), name, sort, markupType: draft.markupType, markupValue };
}

/** The table to store, or null while it can't be saved: a blank name, or fewer than one seat. */
export function tableToSave(draft: TableDraft): NewOr<DiningTable> | null {
  const name = draft.name.trim();
  const seats = wholeNumber(draft.seats);
  const sort = wholeNumber(draft.sort);
  if (!name || seats === null || seats < 1 || sort === null) return null;
  return { ...idOf(draft), areaId: draft.areaId, name, seats, sort };
}
