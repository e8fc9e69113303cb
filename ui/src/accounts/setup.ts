// The first user of a new shop: checks of the first-run form and the Owner row.
import { hashPin } from '../shell/pinHash';
import type { SessionUser } from '../shell/store';
import { PIN_LENGTH } from './PinBoxes';
import { OWNER_INSERT } from './usersData';

export interface OwnerForm {
  name: string;
  email: string;
  pin: string;
  confirmPin: string;
}

interface Writer {
  execute(query: string, values?: unknown[]): Promise<{ lastInsertId?: number | null }>;
}

/** The refusal text of the form, or null when the Owner can be created. */
export function ownerFormError({ name, email, pin, confirmPin }: OwnerForm): string | null {
  if (name.trim() === '' || email.trim() === '') return 'Name and Email are required';
  if (!new RegExp(`^\\d{${PIN_LENGTH}}$`).test(pin)) return 'Please enter a 4-digit PIN';
  if (pin !== confirmPin) return 'PINs do not match';
  return null;
}

/** Writes the Owner row (the PIN only as its hash) and answers the session user. */
export async function createOwner(db: Writer, form: OwnerForm, now: Date = new Date()): Promise<SessionUser> {
  const email = form.email.trim();
  const name = form.name.trim();
  const hash = await hashPin(form.pin);
  const result = await db.execute(OWNER_INSERT, [email, name, '', '', hash, 'Owner', now.toISOString()]);
  return { id: Number(result.lastInsertId) || 1, email, name, business_name: '', phone: '', role: 'Owner' };
}
