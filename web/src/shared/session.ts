import { createContext, useContext } from 'react';
import type { Level } from './permissions';
import type { Approval, AskedApproval, User } from './records';

export interface ApprovalDetails {
  orderId?: number | null;
  /** Paise. */
  amount?: number;
  detail?: string;
}

/** The staff member who approved in the approval box, and the PIN that proved it. */
export interface Approved {
  approver: User;
  pin: string;
}

export interface Session {
  user: User | null;
  login: (pin: string) => Promise<void>;
  lock: () => void;
  level: (key: string) => Level;
  canDo: (key: string) => boolean;
  canSee: (page: string) => boolean;
  /** The approver (the user himself when no PIN was needed), or null: then the action must not go ahead. */
  approve: (key: string, details?: ApprovalDetails) => Promise<User | null>;
  /**
   * Asks as `approve` does, then runs `act` with the approval, which `act`
   * hands to the action's command: the program writes the audit entry with the
   * action, in one transaction, so an action that happened has its entry and
   * one it refused has none. Writes no entry itself. Answers what `act`
   * answers (whether the action happened), or false when not approved.
   */
  approveThen: (key: string, act: (approval: Approval) => Promise<boolean>) => Promise<boolean>;
  /**
   * Opens the approval box whoever is signed in, the owner too, and whatever
   * the levels say: for an action that must rest on a PIN typed at this window
   * now, never on a sign-in that may be another person's or hours old. Hands
   * back who acts and the PIN typed, for the action's command to check, or
   * null when the box was cancelled (or another box is open). Writes no audit
   * entry: the command writes its own.
   */
  askApprover: (key: string) => Promise<AskedApproval | null>;
}

export const SessionContext = createContext<Session | null>(null);

export function useSession(): Session {
  const value = useContext(SessionContext);
  if (!value) throw new Error('useSession outside the session');
  return value;
}
