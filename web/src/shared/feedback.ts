// Customer feedback through the vendor's online service: a WhatsApp bill can
// carry a link to the bill online and a star-rating request; the ratings come
// back for the Feedback tab of the reports and for the low-rating alert.
//
// Nothing is asked of the service without the account key. What the service
// sends back is read as data, never as markup: a bill link is used only when
// it is https, and every field of a rating is taken as plain text or number.
import { api } from './api';
import { localDate } from './dates';
import { billImageName, billLines } from './print/layouts';
import { accountKeyOf, httpsAddress, kLongServiceTimeoutMs, serviceListRequest, serviceRequest } from './service';
import { shellOpener } from './bridge';
import { switchOn } from './switches';
import { billMessage, openWhatsApp } from './whatsapp';
import type { Order, PrintLine, Settings } from './records';

/** Customers are asked to rate the meal. */
export function feedbackOn(settings: Settings): boolean {
  return switchOn(settings, 'feedback_enabled') && accountKeyOf(settings) !== '';
}

/** The bill goes to WhatsApp as a link to the bill online. */
export function onlineBillOn(settings: Settings): boolean {
  return settings.whatsapp_link !== '0' && accountKeyOf(settings) !== '';
}

/** A picture of the bill goes with the message only when the restaurant chose it. */
export function billImageOn(settings: Settings): boolean {
  return settings.whatsapp_image === '1';
}

// A phone or account number printed on the bill (ten digits or more, standing
// alone) leaves the PC with only its ends readable; digits inside a word stay.
const kLongNumber = /\b(\d{2})\d{4,}(\d{4})\b/g;

/** A text with every stand-alone run of ten or more digits masked to its first two and last four digits. */
export function maskNumbers(text: string): string {
  return text.replace(kLongNumber, '$1xxxx$2');
}

/** The bill's print lines as the online bill shows them, with long numbers masked. */
export function maskedBillLines(order: Order, settings: Settings): PrintLine[] {
  return billLines(order, settings).map((line) => ({ ...line, text: maskNumbers(line.text) }));
}

/** Whole rupees, halves upward, of paise. */
export function wholeRupees(paise: number): number {
  return Math.floor((paise + 50) / 100);
}

/** What `/api/feedback/link` is sent, after the key. */
export function billLinkFields(settings: Settings, order: Order, phone: string): Record<string, unknown> {
  const online = onlineBillOn(settings);
  return {
    billNo: order.billNo || String(order.id),
    amount: wholeRupees(order.total + order.tip),
    phone,
    reviewUrl: (settings.review_url ?? '').trim(),
    outlet: settings.restaurant_name ?? '',
    bill: online ? maskedBillLines(order, settings) : [],
    rate: feedbackOn(settings),
  };
}

export const kOffline = 'offline';
export const kUnknownFailure = 'unknown';
export const kLinkNotSecure = 'The online service sent a link that is not secure.';

const isOnline = () => typeof navigator === 'undefined' || navigator.onLine !== false;

/** A bill link made (an empty one when the restaurant wants none), or why none could be. */
export type BillLink = { link: string } | { error: string };

/** The bill's online link and rating link. */
export async function createBillLink(settings: Settings, order: Order, phone: string): Promise<BillLink> {
  if (!feedbackOn(settings) && !onlineBillOn(settings)) return { link: '' };
  if (!isOnline()) return { error: kOffline };
  try {
    const answer = await serviceRequest(settings, '/api/feedback/link', billLinkFields(settings, order, phone));
    const link = httpsAddress(answer.url);
    return link ? { link } : { error: kLinkNotSecure };
  } catch (error) {
    return { error: isOnline() ? (error instanceof Error ? error.message : String(error)) || kUnknownFailure : kOffline };
  }
}

export interface SentBill {
  /** The saved picture of the bill, or null. */
  path: string | null;
  /** Why the bill went without its online link ("" when nothing was missed). */
  linkError: string;
}

/**
 * Saves the picture (when there is one), makes the bill link, opens the chat
 * with the message and shows the saved picture in its folder. A link that
 * cannot be made never stops the bill: it goes as text.
 */
export async function sendBillOnWhatsApp(settings: Settings, order: Order, phone: string, picture: Uint8Array | null): Promise<SentBill> {
  const path = picture ? await api.saveBillImage(picture, billImageName(order, settings)) : null;
  const made = await createBillLink(settings, order, phone);
  const link = 'link' in made ? made.link : '';
  const online = onlineBillOn(settings);
  await openWhatsApp(settings, phone, billMessage(order, settings, link, online));
  if (path) await shellOpener.reveal(path).catch(() => {});
  return { path, linkError: online && !link ? ('error' in made ? made.error : '') || kUnknownFailure : '' };
}

/** One rating as the service lists it. */
export interface FeedbackEntry {
  id: string;
  /** UTC "YYYY-MM-DD HH:MM:SS". */
  rated_at: string;
  bill_no: string;
  rating: number;
  comment: string;
  phone: string;
  amount: number;
}

const kRatedAt = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/;
const text = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** A rating as the service sent it, or null when it is not one (no time, stars outside 1 to 5). */
export function feedbackEntry(value: unknown): FeedbackEntry | null {
  if (!value || typeof value !== 'object') return null;
  const row = value as Record<string, unknown>;
  const ratedAt = text(row.rated_at);
  const rating = row.rating;
  if (!kRatedAt.test(ratedAt) || typeof rating !== 'number' || !Number.isInteger(rating) || rating < 1 || rating > 5) return null;
  return {
    id: text(row.id),
    rated_at: ratedAt,
    bill_no: text(row.bill_no),
    rating,
    comment: text(row.comment),
    phone: text(row.phone),
    amount: typeof row.amount === 'number' && Number.isFinite(row.amount) ? row.amount : 0,
  };
}

/** The ratings after `since` (all of them for ""), newest first as the service answers. */
export async function listFeedback(settings: Settings, since = ''): Promise<FeedbackEntry[]> {
  const rows = await serviceListRequest(settings, '/api/feedback/list', { since }, kLongServiceTimeoutMs);
  return rows.map(feedbackEntry).filter((entry): entry is FeedbackEntry => entry !== null);
}

/** The words of a reply to an unhappy customer; always English, like the bill. */
export function replyText(entry: FeedbackEntry, restaurant: string): string {
  const name = restaurant.trim() || 'the restaurant';
  return (
    `Hi, this is ${name}. Thank you for your feedback on bill ${entry.bill_no}. ` +
    "We're sorry it wasn't great — we'd like to make it right. What went wrong?"
  );
}

/** Opens the customer's chat with the reply typed in. */
export function replyToFeedback(settings: Settings, entry: FeedbackEntry): Promise<void> {
  return openWhatsApp(settings, entry.phone, replyText(entry, settings.restaurant_name ?? ''));
}

/** A rating of three stars or fewer. */
export const isLowRating = (entry: FeedbackEntry) => entry.rating <= 3;

/** A UTC time written the way the service writes `rated_at`. */
export function utcStamp(date: Date): string {
  return date.toISOString().slice(0, 19).replace('T', ' ');
}

/** The rating's time as a Date (it is UTC), or null when unreadable. */
export function ratedAt(entry: FeedbackEntry): Date | null {
  const date = new Date(entry.rated_at.replace(' ', 'T') + 'Z');
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The ratings whose local date lies from `from` to `to`, both included. */
export function ratingsBetween(entries: readonly FeedbackEntry[], from: string, to: string): FeedbackEntry[] {
  return entries.filter((entry) => {
    const date = ratedAt(entry);
    if (!date) return false;
    const day = localDate(date);
    return day >= from && day <= to;
  });
}

const kWhen: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' };

/** The rating's local time in Indian English: "16 Dec, 1:30 am". */
export function ratingTime(entry: FeedbackEntry): string {
  const date = ratedAt(entry);
  return date ? date.toLocaleString('en-IN', kWhen) : entry.rated_at;
}

export interface FeedbackSummary {
  count: number;
  /** The mean with one decimal, or null with no ratings. */
  average: string | null;
  happy: number;
  unhappy: number;
}

export function feedbackSummary(entries: readonly FeedbackEntry[]): FeedbackSummary {
  const count = entries.length;
  const sum = entries.reduce((total, entry) => total + entry.rating, 0);
  const unhappy = entries.filter(isLowRating).length;
  return { count, average: count ? (sum / count).toFixed(1) : null, happy: count - unhappy, unhappy };
}

export const feedbackCsvHeader = ['When', 'Bill', 'Rating', 'Comment', 'Phone', 'Amount'];

/** One CSV row per rating, in the order shown. */
export function feedbackCsvRows(entries: readonly FeedbackEntry[]): Array<Array<string | number>> {
  return entries.map((entry) => [ratingTime(entry), entry.bill_no, entry.rating, entry.comment, entry.phone, entry.amount]);
}

/** "★★☆☆☆" for two stars. */
export function stars(rating: number): string {
  return '★'.repeat(rating) + '☆'.repeat(Math.max(0, 5 - rating));
}

export const kAlertPollMs = 600_000;
export const kAlertKept = 5;
const kDayMs = 86_400_000;

/** Where the alert's polling starts: the newest rating already seen, else 24 hours ago. */
export function alertStart(seen: string | undefined, now: number = Date.now()): string {
  return (seen ?? '').trim() || utcStamp(new Date(now - kDayMs));
}

/** The alert list after a poll: the new low ratings in front, five kept. */
export function nextAlerts(list: readonly FeedbackEntry[], fetched: readonly FeedbackEntry[]): FeedbackEntry[] {
  return [...fetched.filter(isLowRating), ...list].slice(0, kAlertKept);
}

/**
 * The new starting point after a poll: the newest rating's time, but never
 * back in time, so a rating already alerted is not alerted again.
 */
export function nextStart(since: string, fetched: readonly FeedbackEntry[]): string {
  const newest = fetched[0]?.rated_at ?? '';
  return newest > since ? newest : since;
}
