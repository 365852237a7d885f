// What the offer and add-on dialogs may store. An offer that is saved but can
// never apply at the counter is refused here with the reason, since the owner
// would otherwise learn of it from an unhappy customer.
import { toPaise } from '../../shared/money';
import { offerDays } from '../../shared/offers';
import { isOn } from '../../shared/orders';
import type { AddonChoice, AddonGroupRow, Coupon } from '../../shared/records';

export interface OfferDraft {
  id?: number;
  code: string;
  kind: 'percent' | 'flat';
  value: string;
  minBill: string;
  autoApply: boolean;
  startTime: string;
  endTime: string;
  /** "1,3,7": Monday 1 … Sunday 7, ascending; empty = every day. */
  days: string;
  validFrom: string;
  validTo: string;
  active: boolean;
}

/** A new offer: a 10% coupon for any bill, switched on. */
export function offerDraft(coupon?: Coupon): OfferDraft {
  const minBill = Number(coupon?.minBill ?? 0) || 0;
  return {
    ...(coupon ? { id: coupon.id } : {}),
    code: coupon?.code ?? '',
    kind: coupon?.kind === 'flat' ? 'flat' : 'percent',
    value: String(coupon?.value ?? 10),
    minBill: minBill ? String(minBill / 100) : '',
    autoApply: coupon ? isOn(coupon.autoApply) : false,
    startTime: coupon?.startTime ?? '',
    endTime: coupon?.endTime ?? '',
    days: coupon?.days ?? '',
    validFrom: coupon?.validFrom ?? '',
    validTo: coupon?.validTo ?? '',
    active: coupon ? isOn(coupon.active) : true,
  };
}

export const weekdayNames = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;

/** The stored day numbers, "1,3,7" or [1,3,7]; anything that is not a day 1 to 7 is dropped. */
export function dayNumbers(days: string): number[] {
  return offerDays(days)
    .map(Number)
    .filter((day) => Number.isInteger(day) && day >= 1 && day <= 7);
}

/** One press on a day's button: the day added or removed, the list ascending. */
export function toggleDay(days: string, day: number): string {
  const set = new Set(dayNumbers(days));
  if (set.has(day)) set.delete(day);
  else set.add(day);
  return [...set].sort((a, b) => a - b).join(',');
}

/** What Save sends, or why it can't: `problem` null means only that a required field is still empty. */
export type OfferCheck = { row: Omit<Coupon, 'id'> & { id?: number } } | { problem: string | null };

const kNumber = /^\s*\d*\.?\d+\s*$/;

export function checkOffer(draft: OfferDraft): OfferCheck {
  const code = draft.code.trim().toUpperCase();
  if (draft.value.trim() !== '' && !(kNumber.test(draft.value) && Number(draft.value) > 0)) {
    return { problem: 'The value must be a number above 0.' };
  }
  const value = Number(draft.value);
  if (draft.kind === 'percent' && value > 100) return { problem: 'A discount cannot be more than 100%.' };
  if (draft.minBill.trim() !== '' && !kNumber.test(draft.minBill)) {
    return { problem: 'The minimum bill must be an amount of 0 or more.' };
  }
  const start = draft.startTime.trim();
  const end = draft.endTime.trim();
  if ((start === '') !== (end === '')) return { problem: 'Give both times, or leave both empty for all day.' };
  // The counter matches a window within one day; hours past midnight are two offers.
  if (start && end <= start) {
    return { problem: 'The end time must be after the start time. For hours past midnight, save two offers: one till 23:59 and one from 00:00.' };
  }
  if (draft.validFrom && draft.validTo && draft.validTo < draft.validFrom) {
    return { problem: 'The offer ends before it starts: check the dates.' };
  }
  if (!code || draft.value.trim() === '') return { problem: null };
  return {
    row: {
      ...(draft.id ? { id: draft.id } : {}),
      code,
      kind: draft.kind,
      value,
      minBill: toPaise(draft.minBill),
      autoApply: draft.autoApply ? 1 : 0,
      startTime: start,
      endTime: end,
      days: dayNumbers(draft.days).join(','),
      validFrom: draft.validFrom,
      validTo: draft.validTo,
      active: draft.active ? 1 : 0,
    },
  };
}

// ----- add-on groups and their options

/** "min 1 · max 2", "optional", "optional · max 3": each part translated on its own. */
export function groupRule(group: AddonGroupRow): Array<{ text: string; values?: Record<string, number> }> {
  const min = Number(group.minSelect) || 0;
  const max = Number(group.maxSelect) || 0;
  const parts: Array<{ text: string; values?: Record<string, number> }> = [
    min > 0 ? { text: 'min {n}', values: { n: min } } : { text: 'optional' },
  ];
  if (max > 0) parts.push({ text: 'max {n}', values: { n: max } });
  return parts;
}

export interface GroupDraft {
  id?: number;
  name: string;
  minSelect: string;
  maxSelect: string;
}

export function groupDraft(group?: AddonGroupRow): GroupDraft {
  return {
    ...(group ? { id: group.id } : {}),
    name: group?.name ?? '',
    minSelect: String(Number(group?.minSelect) || 0),
    maxSelect: String(Number(group?.maxSelect) || 0),
  };
}

/** A count of 0 or more; empty is 0; anything else is null. */
function count(text: string): number | null {
  if (text.trim() === '') return 0;
  const value = Number(text);
  return Number.isInteger(value) && value >= 0 ? value : null;
}

export function groupToSave(draft: GroupDraft): Omit<AddonGroupRow, 'id'> & { id?: number } | null {
  const name = draft.name.trim();
  const minSelect = count(draft.minSelect);
  const maxSelect = count(draft.maxSelect);
  if (!name || minSelect === null || maxSelect === null) return null;
  return { ...(draft.id ? { id: draft.id } : {}), name, minSelect, maxSelect };
}

export interface OptionDraft {
  id?: number;
  groupId: number;
  name: string;
  price: string;
  available: boolean;
  sort: number;
}

/** A new option is in stock, free, at position 0, so options list in the order they were made. */
export function optionDraft(groupId: number, option?: AddonChoice): OptionDraft {
  const price = option?.price ?? 0;
  return {
    ...(option ? { id: option.id } : {}),
    groupId: option?.groupId ?? groupId,
    name: option?.name ?? '',
    price: price ? String(price / 100) : '',
    available: option ? isOn(option.available) : true,
    sort: option?.sort ?? 0,
  };
}

export function optionToSave(draft: OptionDraft): Omit<AddonChoice, 'id'> & { id?: number } | null {
  const name = draft.name.trim();
  if (!name || (draft.price.trim() !== '' && !kNumber.test(draft.price))) return null;
  return {
    ...(draft.id ? { id: draft.id } : {}),
    groupId: draft.groupId,
    name,
    price: toPaise(draft.price),
    available: draft.available ? 1 : 0,
    sort: draft.sort,
  };
}
