import { describe, expect, it, vi } from 'vitest';
import { createOwner, ownerFormError } from './setup';

const valid = { name: 'Asha Mehta', email: 'asha@shop.in', pin: '1234', confirmPin: '1234' };

describe('ownerFormError', () => {
  it.each([
    ['a name of blanks', { name: '   ' }, 'Name and Email are required'],
    ['no e-mail', { email: ' ' }, 'Name and Email are required'],
    ['three digits', { pin: '123', confirmPin: '123' }, 'Please enter a 4-digit PIN'],
    ['a confirmation one digit off', { confirmPin: '1235' }, 'PINs do not match'],
    ['a missing confirmation', { confirmPin: '' }, 'PINs do not match'],
    ['a complete form', {}, null],
  ])('%s: %j', (_, change, error) => {
    expect(ownerFormError({ ...valid, ...change })).toBe(error);
  });
});

describe('createOwner', () => {
  it('stores the trimmed names and the PIN hash, and answers the session user', async () => {
    const execute = vi.fn(async () => ({ lastInsertId: 7, rowsAffected: 1 }));
    const user = await createOwner({ execute }, { ...valid, name: ' Asha Mehta ', email: ' asha@shop.in ' }, new Date('2026-04-01T05:30:00.000Z'));
    expect(execute).toHaveBeenCalledWith(
      'INSERT INTO users (email, name, business_name, phone, pin_hash, role, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
      ['asha@shop.in', 'Asha Mehta', '', '', '503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6', 'Owner', '2026-04-01T05:30:00.000Z'],
    );
    expect(user).toEqual({ id: 7, email: 'asha@shop.in', name: 'Asha Mehta', business_name: '', phone: '', role: 'Owner' });
  });

  it('takes id 1 when the database reports no row id', async () => {
    const user = await createOwner({ execute: async () => ({}) }, valid);
    expect(user.id).toBe(1);
  });
});
