// What the page keeps of the support service's answers.
import type { SupportAnswer, SupportSession } from '../../shared/reporting';
import { httpsAddress } from '../../shared/service';

/** The support WhatsApp number last heard from the service. */
export const kContactKey = 'lv_support_contact';

export function storedContact(): string {
  try {
    return localStorage.getItem(kContactKey) ?? '';
  } catch {
    return '';
  }
}

/** Keeps the contact for the next start; without storage it is simply asked for again. */
export function storeContact(number: string): void {
  try {
    localStorage.setItem(kContactKey, number);
  } catch {
    // The contact is a convenience: the next refresh brings it back.
  }
}

/** The support WhatsApp number of an answer, or the empty text. */
export function contactOf(answer: SupportAnswer): string {
  const number = answer.contact?.whatsapp;
  return typeof number === 'string' ? number : '';
}

/**
 * The session a user can join from this computer: a meeting whose address is
 * https. Remote-assistance codes of other systems have no opener here.
 */
export type JoinableSession = SupportSession & { link: string };

export function joinableSession(value: unknown): JoinableSession | null {
  if (!value || typeof value !== 'object') return null;
  const session = value as Record<string, unknown>;
  if (session.kind !== 'link') return null;
  const link = httpsAddress(session.link);
  if (!link) return null;
  return { kind: 'link', link, note: typeof session.note === 'string' ? session.note : undefined };
}
