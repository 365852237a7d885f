// What the update flow offers the screens that show it (the header's
// indicator, the settings card); the flow itself is features/update.
import { createContext, useContext } from 'react';
import type { UpdateOffer } from './bridge';

/** The page's own version: the same text as the program's. */
export const APP_VERSION = '1.3.6';

/** A step before installing from the dialog; false stops the install. */
export type BeforeInstall = () => boolean | void | Promise<boolean | void>;

export type UpdatePhase = 'idle' | 'checking' | 'downloading' | 'ready' | 'installing';

export interface UpdateState {
  /** What the last successful check offered; null when it offered nothing. */
  update: UpdateOffer | null;
  phase: UpdatePhase;
  /** Download progress in per cent. */
  progress: number;
  lastChecked: Date | null;
  /** Looks now; gives what is offered, or null (also when offline or the check failed). */
  checkNow: () => Promise<UpdateOffer | null>;
  /** Installs the offered update now; a failure becomes an error toast. */
  install: () => Promise<void>;
  /** Opens the update dialog; `beforeInstall` runs before its "Update now" installs. */
  openDialog: (beforeInstall?: BeforeInstall) => void;
  /** Whether the offered update is one the restaurant may not refuse. */
  required: boolean;
}

export const UpdateContext = createContext<UpdateState | null>(null);

/** The update flow, or null outside it (before login). */
export function useUpdate(): UpdateState | null {
  return useContext(UpdateContext);
}
