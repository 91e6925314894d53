#pragma once

// Execution states of a runnable; bits, so that a wait can name several.
enum RWExecutionState : unsigned long {
    RW_THR_INITIAL = 0x1,
    RW_THR_STARTING = 0x2,
    RW_THR_RUNNING = 0x4,
    RW_THR_SERVER_WAIT = 0x8,
    RW_THR_ANY_STATE = 0xFFFF
};

// How the last run of a runnable ended.
enum RWCompletionState { RW_THR_PENDING, RW_THR_NORMAL, RW_THR_CANCELED, RW_THR_FAILED };
