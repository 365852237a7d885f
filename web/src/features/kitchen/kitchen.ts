// The counter's kitchen display: which tickets a filter shows, how old a
// ticket looks, and what each ticket can move to next.
import { fillPlaceholders, type Values } from '../../shared/i18n/translate';
import type { Kot, KotStatus, LanInfo } from '../../shared/records';

export type Translate = (text: string, values?: Values) => string;

const english: Translate = (text, values) => fillPlaceholders(text, values);

export const kReloadEveryMs = 5_000;
export const kRedrawEveryMs = 30_000;
/** A ticket still not ready after this long is shown in the brand colour. */
export const kLateMinutes = 20;

export type KitchenFilter = 'all' | 'new' | 'preparing' | 'ready';

export const kitchenFilters: ReadonlyArray<{ id: KitchenFilter; label: string }> = [
  { id: 'all', label: 'All' },
  { id: 'new', label: 'New' },
  { id: 'preparing', label: 'Preparing' },
  { id: 'ready', label: 'Ready' },
];

/** The line under the tabs when more tickets wait than the screen is sent. */
export const kMoreWaiting = '{n} more {n|ticket|tickets} waiting';

/** What the card of a cancelled order's ticket says above its struck-through dishes. */
export const kCancelledWords = 'Cancelled: do not make';

/** What a card says above the dishes it took back: the tickets they came off, which already show what is left. */
export function takenBackWords(kot: Pick<Kot, 'takenBackFrom'>, t: Translate = english): string {
  const from = Array.isArray(kot.takenBackFrom) ? kot.takenBackFrom : [];
  return from.length > 0 ? t('Taken back from KOT #{list}', { list: from.join(', #') }) : t('Taken back: do not make');
}

/**
 * What the rules below read of a ticket. Whether it is a notice (nothing on it
 * to make: seen and cleared, never work) is the list's answer, the rule the
 * header counts by too.
 */
type Ticket = Pick<Kot, 'status' | 'notice'>;

/**
 * The tickets a filter shows. A notice shows under every filter: whoever is
 * cooking or serving its dishes must see that they are off.
 */
export function filterKots(kots: readonly Kot[], filter: KitchenFilter): Kot[] {
  return filter === 'all' ? [...kots] : kots.filter((kot) => kot.notice || kot.status === filter);
}

/** How many tickets each filter shows: "All" every card, each state its work alone. */
export function filterCounts(kots: readonly Kot[]): Record<KitchenFilter, number> {
  const counts: Record<KitchenFilter, number> = { all: kots.length, new: 0, preparing: 0, ready: 0 };
  for (const kot of kots) {
    if (kot.notice) continue;
    if (kot.status === 'new' || kot.status === 'preparing' || kot.status === 'ready') counts[kot.status]++;
  }
  return counts;
}

/** Food still not ready after a while; a notice is no food to make. */
export function isLate(kot: Ticket, minutes: number): boolean {
  return minutes >= kLateMinutes && kot.status !== 'ready' && !kot.notice;
}

export function ageText(minutes: number, t: Translate = english): string {
  return t('{n}m', { n: Math.max(0, Math.floor(minutes)) });
}

/** "2×", or "✕2" for a line that takes items back (the kitchen must not cook it). */
export function quantityText(qty: number): { text: string; cancelled: boolean } {
  return qty < 0 ? { text: `✕${-qty}`, cancelled: true } : { text: `${qty}×`, cancelled: false };
}

export interface StatusStep {
  label: string;
  to: KotStatus;
}

/**
 * The buttons of a ticket, by its status. A notice has one, whatever its
 * status: the kitchen has seen it, and it leaves the list as a served ticket
 * does.
 */
export function nextSteps(kot: Ticket): StatusStep[] {
  if (kot.notice) return [{ label: 'Got it', to: 'served' }];
  switch (kot.status) {
    case 'new':
      return [
        { label: 'Start', to: 'preparing' },
        { label: 'Ready', to: 'ready' },
      ];
    case 'preparing':
      return [{ label: 'Ready', to: 'ready' }];
    case 'ready':
      return [{ label: 'Served ✓', to: 'served' }];
    default:
      return [];
  }
}

/** Where a kitchen tablet finds the display, or null while the service is not serving. */
export function tabletAddress(info: LanInfo | null): string | null {
  if (!info || typeof info !== 'object') return null;
  const { running, ip, port } = info;
  if (!running || !ip || !port) return null;
  return `http://${ip}:${port}/kds`;
}

