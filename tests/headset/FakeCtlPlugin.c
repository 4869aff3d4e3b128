/* A software-only ALSA control device for the headset backend's tests: an external
 * control plugin (alsa-lib's ctl_ext) whose elements live in memory. Loaded by
 * alsa-lib through a private configuration:
 *
 *   ctl_type.quorvextest { lib "<path of this module>" }
 *   ctl.headset { type quorvextest layout "full" }   # or "nosidetone"
 *
 * Values are process-wide so that the test can look at what the backend wrote
 * (quorvex_test_ctl_value) and start from known values (quorvex_test_ctl_reset). */

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

/* Keeps a fixed table of five mixer elements in memory and serves them to alsa-lib through the
   ctl_ext callbacks, with every opened control sharing one `values` array. The table index is the
   element key: `cb_find_elem` returns it, and the attribute, range, read and write callbacks index
   `elems` and `values` with it directly. An instance opened with layout "nosidetone" hides the two
   sidetone elements, so listing, counting and lookup all go through `visible`. Tests set known
   values with `quorvex_test_ctl_reset` before the backend opens the control, then read back what
   it wrote with `quorvex_test_ctl_value`. */
enum { ELEM_BOOL, ELEM_INT };

struct elem {
  const char* name;
  int kind;
  long min, max;
  int channels;
  int tlv; /* has the dB scale */
  int sidetone;
};

static const struct elem elems[] = {
    {"Mic Capture Switch", ELEM_BOOL, 0, 1, 1, 0, 0},
    {"Mic Capture Volume", ELEM_INT, 0, 31, 1, 1, 0},
    {"Mic Playback Switch", ELEM_BOOL, 0, 1, 1, 0, 1},
    {"Mic Playback Volume", ELEM_INT, 0, 31, 1, 1, 1},
    {"PCM Playback Volume", ELEM_INT, 0, 100, 2, 0, 0},
};
#define ELEM_COUNT (sizeof(elems) / sizeof(elems[0]))

/* Indexed by element key and then channel; two columns because no element has more than two
   channels, and mono elements use only column 0. */
static long values[ELEM_COUNT][2];

/* -20.00 dB at 0, 1 dB per step. */
static const unsigned int db_scale[4] = {SND_CTL_TLVT_DB_SCALE, 2 * sizeof(unsigned int),
                                         (unsigned int)-2000, 100};

struct instance {
  snd_ctl_ext_t ext;
  int sidetone;
};

void quorvex_test_ctl_reset(void) {
  for (unsigned i = 0; i < ELEM_COUNT; ++i) {
    /* Switches start on and integers start at half their maximum, rounded down: Mic Capture Volume
       31 / 2 = 15 and PCM Playback Volume 100 / 2 = 50. Both columns are set even for mono
       elements. */
    values[i][0] = values[i][1] = elems[i].kind == ELEM_BOOL ? 1 : elems[i].max / 2;
  }
}

/* Reports channel 0 only. -1 means the name is not in the table, and it never collides with a
   stored value because every minimum is 0. */
long quorvex_test_ctl_value(const char* name) {
  for (unsigned i = 0; i < ELEM_COUNT; ++i) {
    if (strcmp(elems[i].name, name) == 0) {
      return values[i][0];
    }
  }
  return -1;
}

/* An element is shown when the instance has the sidetone layout or when the element is not a
   sidetone one. */
static int visible(const struct instance* in, unsigned i) {
  return in->sidetone || !elems[i].sidetone;
}

/* Maps a position among the shown elements to a table index; hidden elements are skipped without
   using up the offset. With "nosidetone", offset 2 passes indices 0 and 1, skips 2 and 3, and
   returns 4 (PCM Playback Volume). An offset past the end returns ELEM_COUNT. */
static unsigned nth_visible(const struct instance* in, unsigned offset) {
  for (unsigned i = 0; i < ELEM_COUNT; ++i) {
    if (visible(in, i) && offset-- == 0) {
      return i;
    }
  }
  return ELEM_COUNT;
}

/* `ext` is embedded in the instance, so freeing `in` also releases the ext structure; the eventfd
   must be closed before that. */
static void cb_close(snd_ctl_ext_t* ext) {
  struct instance* in = ext->private_data;
  close(ext->poll_fd);
  free(in);
}

/* Gives the same range that `nth_visible` accepts: 5 elements for "full" and 3 for "nosidetone". */
static int cb_elem_count(snd_ctl_ext_t* ext) {
  struct instance* in = ext->private_data;
  int n = 0;
  for (unsigned i = 0; i < ELEM_COUNT; ++i) {
    n += visible(in, i);
  }
  return n;
}

static int cb_elem_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
  unsigned i = nth_visible(ext->private_data, offset);
  if (i >= ELEM_COUNT) {
    return -EINVAL;
  }
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, elems[i].name);
  return 0;
}

/* Hidden elements are not found even by their exact name, so on a "nosidetone" card a lookup of
   the sidetone controls fails. */
static snd_ctl_ext_key_t cb_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
  const char* name = snd_ctl_elem_id_get_name(id);
  for (unsigned i = 0; i < ELEM_COUNT; ++i) {
    if (visible(ext->private_data, i) && strcmp(elems[i].name, name) == 0) {
      return i;
    }
  }
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

/* Only elements marked `tlv` (the two mic capture and sidetone volumes) add TLV read access; their
   scale comes from `ext.tlv.p`, which is set to `db_scale`. */
static int cb_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                            unsigned int* count) {
  (void)ext;
  *type = elems[key].kind == ELEM_BOOL ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
  *acc = SND_CTL_EXT_ACCESS_READWRITE | (elems[key].tlv ? SND_CTL_EXT_ACCESS_TLV_READ : 0);
  *count = (unsigned int)elems[key].channels;
  return 0;
}

static int cb_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax,
                               long* istep) {
  (void)ext;
  *imin = elems[key].min;
  *imax = elems[key].max;
  *istep = 1;
  return 0;
}

static int cb_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  (void)ext;
  for (int c = 0; c < elems[key].channels; ++c) {
    value[c] = values[key][c];
  }
  return 0;
}

/* Returns 1 when any channel's value differs from the stored one and 0 when the write repeats the
   current values. */
static int cb_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  (void)ext;
  int changed = 0;
  for (int c = 0; c < elems[key].channels; ++c) {
    if (value[c] < elems[key].min || value[c] > elems[key].max) {
      return -EINVAL;
    }
    changed |= values[key][c] != value[c];
    values[key][c] = value[c];
  }
  return changed;
}

static void cb_subscribe_events(snd_ctl_ext_t* ext, int subscribe) {
  (void)ext;
  (void)subscribe;
}

/* No events are ever reported, and nothing writes to the poll eventfd, so it never becomes
   readable. */
static int cb_read_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* event_mask) {
  (void)ext;
  (void)id;
  (void)event_mask;
  return -EAGAIN;
}

static const snd_ctl_ext_callback_t callbacks = {
    .close = cb_close,
    .elem_count = cb_elem_count,
    .elem_list = cb_elem_list,
    .find_elem = cb_find_elem,
    .get_attribute = cb_get_attribute,
    .get_integer_info = cb_get_integer_info,
    .read_integer = cb_read_integer,
    .write_integer = cb_write_integer,
    .subscribe_events = cb_subscribe_events,
    .read_event = cb_read_event,
};

/* Any layout other than "nosidetone", including none at all, gives the full element set. If
   creation fails, this function closes the fd and frees the instance itself; once creation
   succeeds, `cb_close` owns both. */
SND_CTL_PLUGIN_DEFINE_FUNC(quorvextest) {
  (void)root;
  snd_config_iterator_t i, next;
  const char* layout = "full";
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* key;
    if (snd_config_get_id(n, &key) < 0) {
      continue;
    }
    if (strcmp(key, "layout") == 0) {
      snd_config_get_string(n, &layout);
    }
  }
  struct instance* in = calloc(1, sizeof(*in));
  if (in == NULL) {
    return -ENOMEM;
  }
  in->sidetone = strcmp(layout, "nosidetone") != 0;
  in->ext.version = SND_CTL_EXT_VERSION;
  in->ext.card_idx = 0;
  strcpy(in->ext.id, "QuorvexTest");
  strcpy(in->ext.driver, "quorvextest");
  strcpy(in->ext.name, "Quorvex test card");
  strcpy(in->ext.longname, "Quorvex software test card");
  strcpy(in->ext.mixername, "Quorvex test mixer");
  /* Gives alsa-lib a descriptor it can poll that is never signalled. */
  in->ext.poll_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  in->ext.callback = &callbacks;
  in->ext.private_data = in;
  in->ext.tlv.p = db_scale;
  int err = snd_ctl_ext_create(&in->ext, name, mode);
  if (err < 0) {
    close(in->ext.poll_fd);
    free(in);
    return err;
  }
  *handlep = in->ext.handle;
  return 0;
}
SND_CTL_PLUGIN_SYMBOL(quorvextest);
