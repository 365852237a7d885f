import { createContext, useContext } from 'react';
import type { JoinableSession } from './support';

/** What the online-service provider tells the screens about live support. */
export interface SupportLink {
  /** The meeting support waits in, while one is held. */
  session: JoinableSession | null;
  /** Shows Help & support. */
  openHelp: () => void;
  /** Puts it away again, when the screens that opened it go (a lock). */
  closeHelp: () => void;
}

const nothing = () => {};

export const SupportContext = createContext<SupportLink>({ session: null, openHelp: nothing, closeHelp: nothing });

export function useSupport(): SupportLink {
  return useContext(SupportContext);
}
