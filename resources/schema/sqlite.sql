-- Repository schema of the embedded repository (SQLite).
-- Date-times are UTC text "YYYY-MM-DD HH:MM:SS.mmm". This repository fills
-- CREATE_DATE and MODIFY_DATE by column defaults (the server does not write
-- them on insert): DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')).

CREATE TABLE KORVESSA_CONTROL (
  LASTBOOT_DATE TEXT NULL,
  BOOT_COUNT INTEGER NOT NULL DEFAULT 0,
  MINIMUM_VERSION INTEGER NOT NULL,
  CURRENT_VERSION INTEGER NOT NULL
);
INSERT INTO KORVESSA_CONTROL (LASTBOOT_DATE, BOOT_COUNT, MINIMUM_VERSION, CURRENT_VERSION)
  VALUES (NULL, 0, 196612, 196612);

-- One row, read by the connection validation statement "select 1 from dual".
CREATE TABLE DUAL (DUMMY TEXT NOT NULL);
INSERT INTO DUAL (DUMMY) VALUES ('X');

-- Profiles: one PROFILES row each, one PROFILE_DETAILS row per stored
-- setting, and PROFILE_KEY holding the last id handed out. Profiles 0 and 1
-- are the base profiles that lend every profile the settings it does not
-- store; "$system-default" is the server's default profile. None of the seeded
-- profiles stores a setting: a run takes the built-in defaults for those.
CREATE TABLE PROFILES (
  PROFILE_ID INTEGER NOT NULL PRIMARY KEY,
  NAME TEXT NOT NULL UNIQUE,
  DESCRIPTION TEXT NULL,
  CREATE_DATE TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  MODIFY_DATE TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TABLE PROFILE_DETAILS (
  PROFILE_ID INTEGER NOT NULL,
  PARAM_ID INTEGER NOT NULL,
  PARAM_SUBID INTEGER NOT NULL DEFAULT 0,
  PARAM_TYPE TEXT NOT NULL,
  INT_VAL INTEGER NULL,
  STR_VAL TEXT NULL,
  PRIMARY KEY (PROFILE_ID, PARAM_ID, PARAM_SUBID)
);
CREATE TABLE PROFILE_KEY (PROFILE_ID INTEGER NOT NULL);
INSERT INTO PROFILES (PROFILE_ID, NAME) VALUES (0, '$system-base');
INSERT INTO PROFILES (PROFILE_ID, NAME) VALUES (1, '$base');
INSERT INTO PROFILES (PROFILE_ID, NAME) VALUES (2, '$system-default');
INSERT INTO PROFILES (PROFILE_ID, NAME) VALUES (3, '$default');
INSERT INTO PROFILE_KEY (PROFILE_ID) VALUES (3);
