// The inbox of orders that came from waiter phones: one entry per order,
// newest first, the last twenty.
export interface InboxEntry {
  orderId: number;
  orderType: string;
  tableName: string | null;
  waiterName: string;
  kotNo: number | null;
  /** Page clock, milliseconds. */
  at: number;
  read: boolean;
  total?: number;
}

export const kInboxSize = 20;

export type InboxInput = Omit<InboxEntry, 'at' | 'read'>;

/** A new entry for an order replaces the older one but keeps the last KOT number any event carried. */
export function mergeInbox(inbox: readonly InboxEntry[], input: InboxInput, now: number): InboxEntry[] {
  const previous = inbox.find((entry) => entry.orderId === input.orderId);
  const entry: InboxEntry = { ...input, kotNo: input.kotNo ?? previous?.kotNo ?? null, at: now, read: false };
  return [entry, ...inbox.filter((e) => e.orderId !== input.orderId)].slice(0, kInboxSize);
}

export interface LanOrder {
  orderId: number;
  orderType: string;
  tableName: string | null;
  total: number;
  waiterName: string;
}

interface LanKot {
  kotNo: number;
  orderId: number;
  orderType: string;
  tableName: string | null;
  waiterName: string | null;
}

export function entryFromOrder(payload: LanOrder): InboxInput {
  return {
    orderId: payload.orderId,
    orderType: payload.orderType,
    tableName: payload.tableName ?? null,
    waiterName: payload.waiterName,
    kotNo: null,
    total: payload.total,
  };
}

/** `captain` is the translated word used when the ticket names no waiter. */
export function entryFromKot(payload: LanKot, captain: string): InboxInput {
  return {
    orderId: payload.orderId,
    orderType: payload.orderType,
    tableName: payload.tableName ?? null,
    waiterName: payload.waiterName || captain,
    kotNo: payload.kotNo,
  };
}
