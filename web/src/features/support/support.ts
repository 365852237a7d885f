// What the page keeps of the support service's answers.
import type { SupportSession } from '../../shared/reporting';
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
