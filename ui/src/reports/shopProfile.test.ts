import { describe, expect, it } from 'vitest';
import { shopProfileWithFallbacks } from './shopProfile';

const build = (settings: Record<string, string>, extra: { user?: Record<string, unknown>; stored?: Record<string, string> } = {}) =>
  shopProfileWithFallbacks({
    settings: new Map(Object.entries(settings)),
    user: extra.user,
    stored: (key) => extra.stored?.[key] ?? null,
    defaultLogo: 'default.png',
  });

describe('shopProfileWithFallbacks', () => {
  it('falls back through each field\'s sources, an empty text counting as missing', () => {
    const profile = build(
      { businessName: '', storeName: 'Ganesh Stores', gst: ' 27abcde1234f1z0 ', mobile: '98', businessState: 'Maharashtra', pin_code: '411001' },
      { user: { business_name: 'User Shop', profile_pic: 'me.png' }, stored: { company_logo: 'stored.png' } },
    );
    expect(profile).toEqual({
      businessName: 'Ganesh Stores', gstin: '27ABCDE1234F1Z0', phone: '98', email: '', address: '', state: 'Maharashtra',
      logo_url: 'stored.png', fssai: '', cin: '', pan: 'ABCDE1234F', pincode: '411001',
    });
  });

  it('ends at the last resorts', () => {
    expect(build({})).toMatchObject({ businessName: 'My Store', gstin: '', pan: '', logo_url: 'default.png' });
    expect(build({}, { user: { business_name: 'User Shop', profile_pic: 'me.png' } })).toMatchObject({ businessName: 'User Shop', logo_url: 'me.png' });
    expect(build({ gstin: '27ABCDE12', pan: '' }).pan).toBe('');
    expect(build({ gstin: '27ABCDE1234F1Z0', pan: 'OWNPAN' }).pan).toBe('OWNPAN');
  });
});
